#pragma once
#include <QString>
#include <QStringList>
#include <vector>

namespace platform::ini {

// A Windows-style INI file: sections and keys match without regard to case, a missing key gives
// the caller's default, and writing keeps the order of sections, keys and comment lines.
// The file is read once at construction (a missing or unreadable file reads as empty) and written
// back by UpdateFile; lines that hold no key (comments, blank lines, "=value") are written back
// as they stood.
class IniFile {
public:
    explicit IniFile(const QString& fileName);

    const QString& FileName() const { return m_fileName; }

    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    QStringList ReadSections() const;
    QStringList ReadSection(const QString& section) const; // the keys of a section

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;
    double ReadFloat(const QString& section, const QString& key, double defaultValue) const;

    // A section, key or value holding a line break, or a key that would not read back as one
    // (blank, holding "=", beginning with "[", ";" or "#"), raises IniError and changes nothing.
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value);
    void WriteFloat(const QString& section, const QString& key, double value);

    void EraseSection(const QString& section);
    void DeleteKey(const QString& section, const QString& key);

    // Writes the file (creating its folder), readable and writable by its owner only; raises
    // platform::ini::IniError when it cannot.
    void UpdateFile() const;

private:
    struct Line {
        QString key;  // empty for comments and blank lines
        QString text; // the value, or the whole line for comments
    };
    struct Section {
        QString name;
        std::vector<Line> lines;
    };

    const Section* findSection(const QString& name) const;
    Section& sectionForWrite(const QString& name);
    const Line* findKey(const QString& section, const QString& key) const;

    QString m_fileName;
    std::vector<Line> m_preamble; // lines before the first section
    std::vector<Section> m_sections;
};

class IniError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace platform::ini

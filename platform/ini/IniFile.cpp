/*
 * Parses a settings file once into a preamble and an ordered list of sections, then answers reads
 * and writes from that memory. Lookups go through findSection and findKey, which take the first
 * match, and the typed writers all change values through WriteString. Nothing reaches the disk
 * until UpdateFile renders the same lists in order, so edits made without that call are lost with
 * the object. The typed getters report no error: a missing or unparsable value comes back as the
 * caller's default.
 */
#include "platform/ini/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

namespace platform::ini {

namespace {
bool same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

bool breaksLine(const QString& text) { return text.contains(u'\n') || text.contains(u'\r'); }

// A text that would not read back as the section, key and value it was written as is refused:
// a line break would add lines of its own, and a key must be a key when the line is read again.
void checkWritable(const QString& section, const QString& key, const QString& value)
{
    auto refuse = [&](const QString& why) {
        throw IniError(QStringLiteral("Cannot write the setting [%1] %2: %3").arg(section, key, why).toStdString());
    };
    if (breaksLine(section) || breaksLine(key) || breaksLine(value))
        refuse(QStringLiteral("a section, key or value may not hold a line break"));
    const QString trimmed = key.trimmed();
    // Written with value 1, the key "a=b" would give the line "a=b=1", which the constructor
    // splits at the first "=" into key "a" and value "b=1".
    if (trimmed.isEmpty() || key.contains(u'=') || trimmed.startsWith(u'[') || trimmed.startsWith(u';') ||
        trimmed.startsWith(u'#'))
        refuse(QStringLiteral("a key may not be blank, hold \"=\" or begin with \"[\", \";\" or \"#\""));
}
} // namespace

IniFile::IniFile(const QString& fileName) : m_fileName(fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream in(&file);
    Section* current = nullptr;
    while (!in.atEnd()) {
        const QString raw = in.readLine();
        const QString trimmed = raw.trimmed();
        // Lines before the first header go to the preamble, where findKey does not look, so a key
        // there is written back but cannot be read.
        std::vector<Line>& target = current ? current->lines : m_preamble;
        // Tested before the "=" check, so "[a=b]" is a section named "a=b" and not a key.
        if (trimmed.startsWith('[') && trimmed.endsWith(']')) {
            m_sections.push_back({trimmed.mid(1, trimmed.size() - 2).trimmed(), {}});
            // Taken again after each push_back, since growing the vector may move the sections and
            // leave an older pointer dangling.
            current = &m_sections.back();
        } else if (trimmed.isEmpty() || trimmed.startsWith(';') || trimmed.startsWith('#') || !trimmed.contains('=') ||
                   trimmed.startsWith('=')) {
            // Comments, blank lines and lines without a key are kept as they stand.
            target.push_back({QString(), raw});
        } else {
            // Only the first "=" separates, so "k=a=b" gives the value "a=b". Trimming both sides
            // means that "k = 1" is written back as "k=1".
            const qsizetype eq = raw.indexOf('=');
            target.push_back({raw.left(eq).trimmed(), raw.mid(eq + 1).trimmed()});
        }
    }
}

const IniFile::Section* IniFile::findSection(const QString& name) const
{
    for (const Section& s : m_sections)
        if (same(s.name, name))
            return &s;
    return nullptr;
}

IniFile::Section& IniFile::sectionForWrite(const QString& name)
{
    for (Section& s : m_sections)
        if (same(s.name, name))
            return s;
    m_sections.push_back({name, {}});
    return m_sections.back();
}

const IniFile::Line* IniFile::findKey(const QString& section, const QString& key) const
{
    const Section* s = findSection(section);
    if (!s)
        return nullptr;
    // The empty key marks a kept line, so without the isEmpty test a lookup of "" could return a
    // comment.
    for (const Line& line : s->lines)
        if (!line.key.isEmpty() && same(line.key, key))
            return &line;
    return nullptr;
}

bool IniFile::SectionExists(const QString& section) const { return findSection(section) != nullptr; }

bool IniFile::ValueExists(const QString& section, const QString& key) const { return findKey(section, key) != nullptr; }

QStringList IniFile::ReadSections() const
{
    QStringList names;
    for (const Section& s : m_sections)
        names << s.name;
    return names;
}

QStringList IniFile::ReadSection(const QString& section) const
{
    QStringList keys;
    if (const Section* s = findSection(section))
        for (const Line& line : s->lines)
            if (!line.key.isEmpty())
                keys << line.key;
    return keys;
}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const Line* line = findKey(section, key);
    return line ? line->text : defaultValue;
}

int IniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const
{
    const Line* line = findKey(section, key);
    if (!line)
        return defaultValue;
    bool ok = false;
    const QString text = line->text;
    // "0x1F" gives 31. A bare "0x", or a number beyond the int range such as 3000000000, leaves ok
    // false.
    const int value = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? text.mid(2).toInt(&ok, 16)
                                                                              : text.toInt(&ok);
    return ok ? value : defaultValue;
}

bool IniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const
{
    // A nonzero number is true; a word such as "true" does not parse as an integer and so gives
    // the default.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

double IniFile::ReadFloat(const QString& section, const QString& key, double defaultValue) const
{
    const Line* line = findKey(section, key);
    if (!line)
        return defaultValue;
    bool ok = false;
    const double value = line->text.toDouble(&ok);
    return ok ? value : defaultValue;
}

void IniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    // Runs before sectionForWrite, which may add a section, so a refused write leaves no empty
    // section behind.
    checkWritable(section, key, value);
    Section& s = sectionForWrite(section);
    for (Line& line : s.lines)
        if (!line.key.isEmpty() && same(line.key, key)) {
            line.text = value;
            return;
        }
    // A new key goes after the section's last key, ahead of trailing blank lines.
    auto pos = s.lines.end();
    // Only blank lines are stepped over; a trailing comment has text and stops the walk, so the
    // new key lands below it. For b=1, a=2 and one blank line, pos moves back one place.
    while (pos != s.lines.begin() && std::prev(pos)->key.isEmpty() && std::prev(pos)->text.trimmed().isEmpty())
        --pos;
    s.lines.insert(pos, {key, value});
}

void IniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    WriteString(section, key, QString::number(value));
}

void IniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::WriteFloat(const QString& section, const QString& key, double value)
{
    WriteString(section, key, QString::number(value, 'g', 15));
}

void IniFile::EraseSection(const QString& section)
{
    std::erase_if(m_sections, [&](const Section& s) { return same(s.name, section); });
}

void IniFile::DeleteKey(const QString& section, const QString& key)
{
    // Removes every repeat of the key, since dropping the first alone would let findKey return the
    // next one.
    for (Section& s : m_sections)
        if (same(s.name, section))
            std::erase_if(s.lines, [&](const Line& line) { return !line.key.isEmpty() && same(line.key, key); });
}

void IniFile::UpdateFile() const
{
    QDir().mkpath(QFileInfo(m_fileName).absolutePath());
    // Text goes to a temporary file that replaces the target only at commit, so a failure on the
    // way leaves the old file whole.
    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        throw IniError(QStringLiteral("Cannot write %1: %2").arg(m_fileName, file.errorString()).toStdString());
    // Settings files may hold credentials: only their owner reads them.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QTextStream out(&file);
    auto writeLines = [&out](const std::vector<Line>& lines) {
        for (const Line& line : lines)
            out << (line.key.isEmpty() ? line.text : line.key + '=' + line.text) << '\n';
    };
    writeLines(m_preamble);
    for (const Section& s : m_sections) {
        out << '[' << s.name << "]\n";
        writeLines(s.lines);
    }
    // The stream buffers its text, so it is emptied into the file before commit renames it and
    // reports any write error.
    out.flush();
    if (!file.commit())
        throw IniError(QStringLiteral("Cannot write %1: %2").arg(m_fileName, file.errorString()).toStdString());
}

} // namespace platform::ini

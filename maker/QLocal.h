#pragma once
// The language source and the localizers that read from it. A concrete source (a file of texts per
// language, say) derives from TQCustomLanguageSource and supplies the storage; none ships with the
// system, so forms keep their designed texts.
#include "maker/QLocalUtils.h"

#include <QList>
#include <functional>

namespace maker {

class TQCustomLanguageSource;
class TQCustomLocalizer;

enum TQBiDiMode { bdLeftToRight = 0, bdRightToLeft = 1, bdRightToLeftNoAlign = 2, bdRightToLeftReadingOnly = 3 };

// The settings of the selected language, kept in the source's section "General Settings".
class TQLanguageSettings {
public:
    // Raises EQLocalError "Language source must be specified!" without a source.
    explicit TQLanguageSettings(TQCustomLanguageSource* source);

    QString LanguageName() const;
    void SetLanguageName(const QString& name);
    TQBiDiMode BiDiMode() const;
    void SetBiDiMode(TQBiDiMode mode);
    // One of the character-set names ("ANSI_CHARSET", "GREEK_CHARSET", ...).
    QString FontCharSet() const;
    void SetFontCharSet(const QString& name);

private:
    QString read(const QString& key, const QString& local) const;
    void write(const QString& key, const QString& value, QString& local);

    TQCustomLanguageSource* m_source;
    QString m_name = QStringLiteral("Default");
    QString m_bidi = QStringLiteral("0");
    QString m_charSet = QStringLiteral("DEFAULT_CHARSET");
};

enum class TQStorageOperation { ReadValue, WriteValue, ReadSection, WriteSection, EraseSection, Clear };

class TQCustomLanguageSource {
public:
    TQCustomLanguageSource();
    virtual ~TQCustomLanguageSource();
    TQCustomLanguageSource(const TQCustomLanguageSource&) = delete;
    TQCustomLanguageSource& operator=(const TQCustomLanguageSource&) = delete;

    static inline const QString kDefaultLanguage = QStringLiteral("Original");

    QStringList Languages;
    TQLanguageSettings& LanguageSettings() { return m_settings; }
    // The writing operations raise EQLocalError "Cannot write to source file (ReadOnly = True)!"
    // on a read-only source.
    virtual bool ReadOnly() const { return true; }

    int LanguageIndex() const { return m_index; }
    // -1 (the designed texts) to Languages.size() - 1, else EQLocalError "Index out of bounds (%d)".
    // While loading, the index is only remembered and applied when loading ends.
    void SetLanguageIndex(int index);
    int LastLocalized() const { return m_lastLocalized; }
    void BeginLoading() { m_loading = true; }
    void EndLoading();

    QString CurrentSection() const { return m_section; }
    void SelectSection(const QString& section) { m_section = section; }
    // The section's value; the default unless the concrete source holds one.
    QString ReadValue(const QString& name, const QString& defaultValue);
    void WriteValue(const QString& name, const QString& value);
    QStringList ReadSection(); // name=value lines
    void WriteSection(const QStringList& lines);
    void EraseSection();
    void Clear();

    std::function<void(TQCustomLanguageSource* sender, int newIndex, bool& allow)> OnLanguageChanging;
    std::function<void(TQCustomLanguageSource* sender)> OnLanguageChanged;
    // After every storage operation, with the section it worked on.
    std::function<void(TQCustomLanguageSource* sender, TQStorageOperation operation, const QString& section)> OnStorage;

protected:
    // The concrete source's storage, per section.
    virtual QString StoredValue(const QString& section, const QString& name, const QString& defaultValue);
    virtual void StoreValue(const QString& section, const QString& name, const QString& value);
    virtual QStringList StoredSection(const QString& section);
    virtual void StoreSection(const QString& section, const QStringList& lines);
    virtual void RemoveSection(const QString& section);
    virtual void RemoveAll();

private:
    friend class TQCustomLocalizer;
    void checkWritable() const;
    void stored(TQStorageOperation operation);
    void changeLanguage(int index);

    int m_index = -1;
    int m_lastLocalized = -1;
    int m_pendingIndex = -1;
    bool m_loading = false;
    QString m_section;
    TQLanguageSettings m_settings;
    QList<TQCustomLocalizer*> m_localizers;
};

class TQCustomLocalizer {
public:
    TQCustomLocalizer() = default;
    virtual ~TQCustomLocalizer();
    TQCustomLocalizer(const TQCustomLocalizer&) = delete;
    TQCustomLocalizer& operator=(const TQCustomLocalizer&) = delete;

    TQCustomLanguageSource* Source() const { return m_source; }
    // Registers with the new source (and leaves the old one), then localizes.
    void SetSource(TQCustomLanguageSource* source);
    bool ClearBeforeSave = false;

    std::function<void(TQCustomLocalizer* sender, int newIndex, bool& allow)> OnLanguageChanging;
    std::function<void(TQCustomLocalizer* sender)> OnLanguageChanged;

    // Applies the selected language, or the designed texts when there is none.
    virtual void Localize() = 0;

protected:
    // The selected language's index; -1 without a source or language.
    int SelectedLanguage() const { return m_source ? m_source->LanguageIndex() : -1; }

private:
    friend class TQCustomLanguageSource;
    TQCustomLanguageSource* m_source = nullptr;
};

} // namespace maker

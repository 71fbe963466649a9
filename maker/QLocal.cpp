/*
 * Keeps registered localizers in step with the language selected in a source, and routes access to
 * stored texts through one current section. A change of language asks for consent, sets the index,
 * has the localizers apply it and then reports it. Reads and writes use the section selected last,
 * which all users of the source share, so the settings code puts it back after use.
 */
#include "maker/QLocal.h"

namespace maker {

namespace {
const QString kGeneralSettings = QStringLiteral("General Settings");

const QStringList& CharSetNames()
{
    static const QStringList names = {
        "ANSI_CHARSET",   "DEFAULT_CHARSET",     "SYMBOL_CHARSET",  "MAC_CHARSET",     "SHIFTJIS_CHARSET",
        "HANGEUL_CHARSET", "JOHAB_CHARSET",      "GB2312_CHARSET",  "CHINESEBIG5_CHARSET", "GREEK_CHARSET",
        "TURKISH_CHARSET", "VIETNAMESE_CHARSET", "HEBREW_CHARSET",  "ARABIC_CHARSET",  "BALTIC_CHARSET",
        "RUSSIAN_CHARSET", "THAI_CHARSET",       "EASTEUROPE_CHARSET", "OEM_CHARSET"};
    return names;
}
} // namespace

// ---- Language settings ------------------------------------------------------------------------

TQLanguageSettings::TQLanguageSettings(TQCustomLanguageSource* source) : m_source(source)
{
    if (!source)
        throw EQLocalError(QStringLiteral("Language source must be specified!"));
}

// Without a selected language, or on a read-only source, the local member answers; write() tests
// the same condition, so both agree on where a setting lives.
QString TQLanguageSettings::read(const QString& key, const QString& local) const
{
    if (m_source->LanguageIndex() < 0 || m_source->ReadOnly())
        return local;
    // The caller may be in the middle of its own section; if the selection were not put back, its
    // next ReadValue would look in "General Settings".
    const QString previous = m_source->CurrentSection();
    m_source->SelectSection(kGeneralSettings);
    const QString value = m_source->ReadValue(key, local);
    m_source->SelectSection(previous);
    return value;
}

void TQLanguageSettings::write(const QString& key, const QString& value, QString& local)
{
    if (m_source->LanguageIndex() < 0 || m_source->ReadOnly()) {
        local = value;
        return;
    }
    const QString previous = m_source->CurrentSection();
    m_source->SelectSection(kGeneralSettings);
    m_source->WriteValue(key, value);
    m_source->SelectSection(previous);
}

QString TQLanguageSettings::LanguageName() const { return read(QStringLiteral("LanguageName"), m_name); }
void TQLanguageSettings::SetLanguageName(const QString& name) { write(QStringLiteral("LanguageName"), name, m_name); }

TQBiDiMode TQLanguageSettings::BiDiMode() const
{
    bool ok = false;
    const int mode = read(QStringLiteral("BiDiMode"), m_bidi).trimmed().toInt(&ok);
    // Text that is no number or lies outside 0 to 3 counts as left to right: "2" gives
    // bdRightToLeftNoAlign, "7" and "abc" give bdLeftToRight.
    return ok && mode >= 0 && mode <= 3 ? TQBiDiMode(mode) : bdLeftToRight;
}
void TQLanguageSettings::SetBiDiMode(TQBiDiMode mode) { write(QStringLiteral("BiDiMode"), QString::number(int(mode)), m_bidi); }

QString TQLanguageSettings::FontCharSet() const
{
    // SetFontCharSet stores a name unchecked, so it is matched on reading: "greek_charset" comes
    // back as "GREEK_CHARSET", an unknown name as "DEFAULT_CHARSET".
    const QString name = read(QStringLiteral("FontCharSet"), m_charSet).trimmed();
    for (const QString& known : CharSetNames())
        if (known.compare(name, Qt::CaseInsensitive) == 0)
            return known;
    return QStringLiteral("DEFAULT_CHARSET");
}
void TQLanguageSettings::SetFontCharSet(const QString& name) { write(QStringLiteral("FontCharSet"), name, m_charSet); }

// ---- Language source --------------------------------------------------------------------------

TQCustomLanguageSource::TQCustomLanguageSource() : m_settings(this) {}

TQCustomLanguageSource::~TQCustomLanguageSource()
{
    // Each localizer goes back to its designed texts.
    const QList<TQCustomLocalizer*> localizers = m_localizers;
    // SetSource(nullptr) removes the localizer from m_localizers, so the loop needs its own copy.
    // It also clears the localizer's source before Localize() runs, so SelectedLanguage() is -1 by
    // then.
    for (TQCustomLocalizer* localizer : localizers)
        localizer->SetSource(nullptr);
}

void TQCustomLanguageSource::SetLanguageIndex(int index)
{
    // With three languages, -1 to 2 pass. The test also applies while loading, so Languages must
    // be filled before an index is set.
    if (index < -1 || index >= Languages.size())
        throw EQLocalError(QStringLiteral("Index out of bounds (%1)").arg(index));
    if (m_loading) {
        m_pendingIndex = index;
        return;
    }
    if (index != m_index)
        changeLanguage(index);
}

void TQCustomLanguageSource::EndLoading()
{
    // Cleared first, as SetLanguageIndex would otherwise just remember the index again.
    m_loading = false;
    if (m_pendingIndex != m_index)
        SetLanguageIndex(m_pendingIndex);
}

void TQCustomLanguageSource::changeLanguage(int index)
{
    bool allow = true;
    // Consent is asked in order of registration, the source's own handler last; after the first
    // refusal no other handler is asked and the old language stays.
    for (TQCustomLocalizer* localizer : m_localizers)
        if (allow && localizer->OnLanguageChanging)
            localizer->OnLanguageChanging(localizer, index, allow);
    if (allow && OnLanguageChanging)
        OnLanguageChanging(this, index, allow);
    if (!allow)
        return;
    // Set before the localizers run, since SelectedLanguage() reads it.
    m_index = index;
    // Kept equal so that a later BeginLoading and EndLoading with no new index in between does not
    // fall back to an older one.
    m_pendingIndex = index;
    for (TQCustomLocalizer* localizer : m_localizers)
        localizer->Localize();
    m_lastLocalized = index;
    for (TQCustomLocalizer* localizer : m_localizers)
        if (localizer->OnLanguageChanged)
            localizer->OnLanguageChanged(localizer);
    if (OnLanguageChanged)
        OnLanguageChanged(this);
}

void TQCustomLanguageSource::checkWritable() const
{
    if (ReadOnly())
        throw EQLocalError(QStringLiteral("Cannot write to source file (ReadOnly = True)!"));
}

void TQCustomLanguageSource::stored(TQStorageOperation operation)
{
    if (OnStorage)
        OnStorage(this, operation, m_section);
}

QString TQCustomLanguageSource::ReadValue(const QString& name, const QString& defaultValue)
{
    const QString value = StoredValue(m_section, name, defaultValue);
    stored(TQStorageOperation::ReadValue);
    return value;
}

void TQCustomLanguageSource::WriteValue(const QString& name, const QString& value)
{
    // Checked before storing: on a read-only source the error leaves the storage untouched and
    // OnStorage is not called.
    checkWritable();
    StoreValue(m_section, name, value);
    stored(TQStorageOperation::WriteValue);
}

QStringList TQCustomLanguageSource::ReadSection()
{
    const QStringList lines = StoredSection(m_section);
    stored(TQStorageOperation::ReadSection);
    return lines;
}

void TQCustomLanguageSource::WriteSection(const QStringList& lines)
{
    checkWritable();
    StoreSection(m_section, lines);
    stored(TQStorageOperation::WriteSection);
}

void TQCustomLanguageSource::EraseSection()
{
    checkWritable();
    RemoveSection(m_section);
    stored(TQStorageOperation::EraseSection);
}

void TQCustomLanguageSource::Clear()
{
    checkWritable();
    RemoveAll();
    stored(TQStorageOperation::Clear);
}

QString TQCustomLanguageSource::StoredValue(const QString&, const QString&, const QString& defaultValue) { return defaultValue; }
void TQCustomLanguageSource::StoreValue(const QString&, const QString&, const QString&) {}
QStringList TQCustomLanguageSource::StoredSection(const QString&) { return {}; }
void TQCustomLanguageSource::StoreSection(const QString&, const QStringList&) {}
void TQCustomLanguageSource::RemoveSection(const QString&) {}
void TQCustomLanguageSource::RemoveAll() {}

// ---- Localizer --------------------------------------------------------------------------------

TQCustomLocalizer::~TQCustomLocalizer()
{
    // Signing off keeps the source from calling a destroyed localizer. Localize() is not called,
    // as the derived part that implements it is already gone.
    if (m_source)
        m_source->m_localizers.removeAll(this);
}

void TQCustomLocalizer::SetSource(TQCustomLanguageSource* source)
{
    if (source == m_source)
        return;
    if (m_source)
        m_source->m_localizers.removeAll(this);
    m_source = source;
    if (m_source)
        m_source->m_localizers.append(this);
    Localize();
}

} // namespace maker

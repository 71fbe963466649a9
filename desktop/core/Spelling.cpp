/*
 * Checks spelling, suggests replacements and looks up synonyms with Hunspell and MyThes. SetFiles
 * names the files and forgets what was loaded; the dictionary and thesaurus are then loaded at
 * their first use. Words splits a text into the spans worth checking, IsCorrect judges one word,
 * and Suggestions feeds the menu built by SpellMenuEntries. Ignored and learned words share one
 * in-memory set, which is consulted before Hunspell. The program shares a single checker,
 * zynSpell, which starts with files in the program folder until SetSpellingFiles switches it.
 */
#include "desktop/core/Spelling.h"
#include "desktop/core/CoreSettings.h"

#include "maker/EZYNError.h"
#include "maker/SpecialFolders.h"
#include "maker/ZYNFiles.h"
#include "platform/ini/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>

#include <hunspell/hunspell.hxx>
#include <mythes.hxx>

namespace desktop {

namespace {

const QString kOptions = QStringLiteral("Options");
const QString kThesaurusData = QStringLiteral("th_en_US_v2.dat");

// Words: letters and digits, with apostrophes inside ("don't").
const QRegularExpression& wordPattern()
{
    // An apostrophe counts only between letters or digits: "don't" is one word, while the quotes
    // around 'cat' stay outside. A hyphen separates, so "well-known" gives two words.
    static const QRegularExpression re(QStringLiteral("[\\p{L}\\p{N}]+(?:['\\x{2019}][\\p{L}\\p{N}]+)*"));
    return re;
}

// E-mail and internet addresses and file paths, which are not checked word by word.
const QRegularExpression& addressPattern()
{
    static const QRegularExpression re(
        QStringLiteral("\\S+@\\S+|\\b[A-Za-z][A-Za-z0-9+.-]*://\\S+|\\bwww\\.\\S+|(?:\\b[A-Za-z]:)?[\\\\/]\\S*[\\\\/]\\S*"));
    return re;
}

QString userName()
{
    // The first variable that is not empty wins; the fixed fallback keeps the learning file's name
    // complete when none is set.
    for (const char* variable : {"USER", "LOGNAME", "USERNAME"}) {
        const QString name = qEnvironmentVariable(variable);
        if (!name.isEmpty())
            return name;
    }
    return QStringLiteral("user");
}

// Base names (folder + name without extension) of the *.aff files with a *.dic beside them.
QStringList dictionariesIn(const QString& folder)
{
    QStringList bases;
    const QDir dir(folder);
    // Sorted by name, so the dictionary that dictionaryBase falls back on does not depend on the
    // order the file system gives.
    for (const QString& aff : dir.entryList({QStringLiteral("*.aff")}, QDir::Files, QDir::Name)) {
        const QString base = dir.filePath(QFileInfo(aff).completeBaseName());
        if (QFileInfo::exists(base + QStringLiteral(".dic")))
            bases << base;
    }
    return bases;
}

bool isLatin1(const char* encoding)
{
    // A null encoding becomes an empty name and gives false, so the text is then handled as UTF-8.
    const QByteArray name = QByteArray(encoding ? encoding : "").toUpper();
    return name.startsWith("ISO8859") || name.startsWith("ISO-8859");
}

} // namespace

SpellingFiles SpellingFilesIn(const QString& folder)
{
    const QString d = maker::FixTrailingBackslash(folder, 0);
    // The values are positional. "%UserName%" stays in the path here and is replaced each time
    // LearningFile is called.
    return {d + QStringLiteral("Spell.cfg"), d + QStringLiteral("%UserName%_sp.adl"), d, d + kThesaurusData};
}

SpellingFiles SpellingFilesAfterConnect()
{
    const QString shared = GetSharedDictFolder();
    return SpellingFilesIn(shared.isEmpty() ? maker::AppFolder() + QStringLiteral("Dictionaries/") : shared);
}

// Defined here, where Hunspell and MyThes are complete types, which the owning pointers need in
// order to delete them.
TSpellChecker::TSpellChecker() = default;
TSpellChecker::~TSpellChecker() = default;

void TSpellChecker::SetFiles(const SpellingFiles& files)
{
    m_files = files;
    const platform::ini::IniFile config(files.configFile);
    m_options.ignoreUpperCase = config.ReadBool(kOptions, QStringLiteral("IgnoreUpperCase"), true);
    m_options.ignoreWithNumbers = config.ReadBool(kOptions, QStringLiteral("IgnoreWithNumbers"), true);
    m_options.ignoreAddresses = config.ReadBool(kOptions, QStringLiteral("IgnoreAddresses"), true);
    m_options.dictionary = config.ReadString(kOptions, QStringLiteral("Dictionary"), QString());
    // The pointers and the "tried" flags have to be reset together: with a flag left true, the
    // load function would return at once and the new files would never be opened.
    m_hunspell.reset();
    m_thesaurus.reset();
    m_dictionaryTried = m_thesaurusTried = false;
    // Words accepted with Ignore All are lost here; learned words come back from the learning file
    // when a dictionary is next loaded.
    m_accepted.clear();
}

void TSpellChecker::SetOptions(const SpellOptions& options)
{
    platform::ini::IniFile config(m_files.configFile);
    config.WriteBool(kOptions, QStringLiteral("IgnoreUpperCase"), options.ignoreUpperCase);
    config.WriteBool(kOptions, QStringLiteral("IgnoreWithNumbers"), options.ignoreWithNumbers);
    config.WriteBool(kOptions, QStringLiteral("IgnoreAddresses"), options.ignoreAddresses);
    config.WriteString(kOptions, QStringLiteral("Dictionary"), options.dictionary);
    // Saving comes before the new options are adopted, so if it throws, the checker goes on with
    // its old options and dictionary.
    try {
        QDir().mkpath(QFileInfo(m_files.configFile).absolutePath());
        config.UpdateFile();
    } catch (const std::exception& e) {
        throw maker::EZYNError(QStringLiteral("The spelling options cannot be saved in %1: %2")
                                   .arg(m_files.configFile, QString::fromUtf8(e.what())));
    }
    // Compared before m_options is overwritten. Only another dictionary name forces a reload; the
    // other options take effect at the next call of Words.
    const bool reload = options.dictionary != m_options.dictionary;
    m_options = options;
    if (reload) {
        m_hunspell.reset();
        m_dictionaryTried = false;
    }
}

QStringList TSpellChecker::availableDictionaries() const
{
    QStringList bases = dictionariesIn(m_files.dictionaryFolder);
    // System folders are a fallback, not an addition: they are searched only while nothing has
    // been found, and the first folder with a dictionary ends the search.
    for (const QString& folder : SystemDictionaryFolders)
        if (bases.isEmpty())
            bases = dictionariesIn(folder);
    return bases;
}

QStringList TSpellChecker::Dictionaries() const
{
    QStringList names;
    for (const QString& base : availableDictionaries())
        names << QFileInfo(base).fileName();
    return names;
}

QString TSpellChecker::dictionaryBase(const QString& name) const
{
    const QStringList bases = availableDictionaries();
    for (const QString& base : bases)
        if (QFileInfo(base).fileName().compare(name, Qt::CaseInsensitive) == 0)
            return base;
    // An unknown or empty name selects the first dictionary. With none installed, value(0) gives
    // an empty string, which loadDictionary takes as "no dictionary".
    return bases.value(0);
}

QString TSpellChecker::LearningFile() const
{
    QString file = m_files.learningDictionary;
    // For the user "ann", "%UserName%_sp.adl" becomes "ann_sp.adl".
    return file.replace(QStringLiteral("%UserName%"), userName(), Qt::CaseInsensitive);
}

void TSpellChecker::loadDictionary()
{
    if (m_dictionaryTried)
        return;
    // Set before the attempt, so a missing dictionary is not searched for again at every word.
    m_dictionaryTried = true;
    const QString base = dictionaryBase(m_options.dictionary);
    if (base.isEmpty())
        return;
    m_hunspell = std::make_unique<Hunspell>(QFile::encodeName(base + QStringLiteral(".aff")).constData(),
                                            QFile::encodeName(base + QStringLiteral(".dic")).constData());
    m_latin1 = isLatin1(m_hunspell->get_dict_encoding().c_str());
    QFile learned(LearningFile());
    // A learning file that cannot be opened is passed over, as for a user who has not added a word
    // yet.
    if (learned.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&learned);
        while (!in.atEnd()) {
            const QString word = in.readLine().trimmed();
            if (!word.isEmpty())
                m_accepted.insert(word);
        }
    }
}

// The bytes must be in the dictionary's own encoding: "é" is the single byte E9 in Latin-1 but C3
// A9 in UTF-8.
QByteArray TSpellChecker::toDictionary(const QString& text) const { return m_latin1 ? text.toLatin1() : text.toUtf8(); }

QString TSpellChecker::fromDictionary(const std::string& text) const
{
    return m_latin1 ? QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()))
                    : QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QList<WordSpan> TSpellChecker::Words(const QString& text) const
{
    QList<WordSpan> skipped;
    if (m_options.ignoreAddresses)
        for (auto it = addressPattern().globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            skipped.append({static_cast<int>(m.capturedStart()), static_cast<int>(m.capturedLength())});
        }
    QList<WordSpan> words;
    for (auto it = wordPattern().globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        const QString word = m.captured();
        const int start = static_cast<int>(m.capturedStart());
        const bool inAddress = std::any_of(skipped.cbegin(), skipped.cend(),
                                           [start](const WordSpan& s) { return start >= s.start && start < s.start + s.length; });
        const bool hasDigit = std::any_of(word.cbegin(), word.cend(), [](QChar c) { return c.isDigit(); });
        // A word without letters equals its upper-case form, so "2024" is also skipped by
        // ignoreUpperCase alone, as is the single letter "I".
        if (inAddress || (m_options.ignoreWithNumbers && hasDigit) || (m_options.ignoreUpperCase && word == word.toUpper()))
            continue;
        words.append({start, static_cast<int>(m.capturedLength())});
    }
    return words;
}

bool TSpellChecker::IsCorrect(const QString& word)
{
    loadDictionary();
    // Without a dictionary every word passes, so a text is not marked wrong throughout. The
    // accepted set is case-sensitive: accepting "Anna" does not accept "anna".
    if (!m_hunspell || word.isEmpty() || m_accepted.contains(word))
        return true;
    return m_hunspell->spell(toDictionary(word).toStdString());
}

QStringList TSpellChecker::Suggestions(const QString& word)
{
    loadDictionary();
    QStringList result;
    if (!m_hunspell)
        return result;
    for (const std::string& s : m_hunspell->suggest(toDictionary(word).toStdString()))
        result << fromDictionary(s);
    return result;
}

// Kept in memory only, until the next SetFiles; AddWord is the lasting form.
void TSpellChecker::IgnoreAll(const QString& word) { m_accepted.insert(word); }

void TSpellChecker::AddWord(const QString& word)
{
    const QString file = LearningFile();
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile learned(file);
    // Throws before the word is accepted, so a word that could not be filed is still reported as
    // wrong.
    if (!learned.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        throw maker::EZYNError(QStringLiteral("The word cannot be added to %1: %2").arg(file, learned.errorString()));
    learned.write((word + QLatin1Char('\n')).toUtf8());
    m_accepted.insert(word);
}

void TSpellChecker::loadThesaurus()
{
    if (m_thesaurusTried)
        return;
    m_thesaurusTried = true;
    QString data = m_files.thesaurusFile;
    // Swaps the last four characters, so "th_en_US_v2.dat" gives "th_en_US_v2.idx"; the name must
    // end in a dot and three letters.
    auto indexOf = [](const QString& dat) { return dat.left(dat.size() - 4) + QStringLiteral(".idx"); };
    // MyThes needs both the data and its index. If either is missing, the system folders are
    // searched and the first complete pair is taken; the isEmpty test keeps later pairs from
    // replacing it.
    if (!QFileInfo::exists(data) || !QFileInfo::exists(indexOf(data))) {
        data.clear();
        for (const QString& folder : SystemThesaurusFolders) {
            const QDir dir(folder);
            for (const QString& dat : dir.entryList({QStringLiteral("th_*.dat")}, QDir::Files, QDir::Name))
                if (data.isEmpty() && QFileInfo::exists(indexOf(dir.filePath(dat))))
                    data = dir.filePath(dat);
        }
    }
    if (data.isEmpty())
        return;
    m_thesaurus = std::make_unique<MyThes>(QFile::encodeName(indexOf(data)).constData(), QFile::encodeName(data).constData());
    m_thesaurusLatin1 = isLatin1(m_thesaurus->get_th_encoding());
}

QList<ThesaurusMeaning> TSpellChecker::Thesaurus(const QString& word)
{
    loadThesaurus();
    QList<ThesaurusMeaning> meanings;
    if (!m_thesaurus || word.trimmed().isEmpty())
        return meanings;
    // The lookup uses the trimmed, lower-case word in the thesaurus's encoding, so "Big " finds
    // the entry for "big".
    const QByteArray key = m_thesaurusLatin1 ? word.trimmed().toLower().toLatin1() : word.trimmed().toLower().toUtf8();
    auto text = [this](const char* s) { return m_thesaurusLatin1 ? QString::fromLatin1(s) : QString::fromUtf8(s); };
    mentry* entries = nullptr;
    const int count = m_thesaurus->Lookup(key.constData(), static_cast<int>(key.size()), &entries);
    for (int i = 0; i < count; ++i) {
        ThesaurusMeaning meaning{text(entries[i].defn), {}};
        for (int s = 0; s < entries[i].count; ++s)
            meaning.synonyms << text(entries[i].psyns[s]);
        meanings << meaning;
    }
    if (entries)
        m_thesaurus->CleanUpAfterLookup(&entries, count);
    return meanings;
}

QList<SpellMenuEntry> SpellMenuEntries(const QStringList& suggestions)
{
    // With 11 suggestions, 8 stand in the menu itself and 3 under "More Suggestions"; with exactly
    // 8 there is no submenu.
    constexpr int kFirst = 8;
    QList<SpellMenuEntry> entries;
    for (const QString& s : suggestions.mid(0, kFirst))
        entries.append({s, saReplace, true, {}});
    if (suggestions.isEmpty())
        entries.append({QStringLiteral("(no suggestions)"), saNone, false, {}});
    if (suggestions.size() > kFirst) {
        SpellMenuEntry more{QStringLiteral("More Suggestions"), saNone, true, {}};
        for (const QString& s : suggestions.mid(kFirst))
            more.children.append({s, saReplace, true, {}});
        entries.append(more);
    }
    // The separator and the two commands after it are added in every case, also below the disabled
    // "(no suggestions)" line.
    entries.append({QStringLiteral("-"), saNone, true, {}});
    entries.append({QStringLiteral("Ignore All"), saIgnoreAll, true, {}});
    entries.append({QStringLiteral("Add to Dictionary"), saAdd, true, {}});
    return entries;
}

WordSpan WordAt(const QString& text, int position)
{
    for (auto it = wordPattern().globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        // The end is included, so a caret right behind a word still finds it: in "cat dog",
        // position 3 gives "cat" and position 4 gives "dog". Elsewhere the result has length 0.
        if (position >= m.capturedStart() && position <= m.capturedEnd())
            return {static_cast<int>(m.capturedStart()), static_cast<int>(m.capturedLength())};
    }
    return {position, 0};
}

QString SynonymWord(const QString& entry)
{
    // Removes one bracketed note at the end: "big (similar term)" gives "big", while brackets in
    // the middle stay.
    static const QRegularExpression note(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    return QString(entry).remove(note).trimmed();
}

void SetSpellingFiles() { zynSpell().SetFiles(SpellingFilesAfterConnect()); }

TSpellChecker& zynSpell()
{
    static TSpellChecker instance;
    // A second static runs SetFiles exactly once, on the first call; the comma expression merely
    // supplies a value to store. SetSpellingFiles also comes through here, so its files replace
    // these initial ones.
    static const bool designed = (instance.SetFiles(SpellingFilesIn(maker::AppFolder())), true);
    Q_UNUSED(designed);
    return instance;
}

} // namespace desktop

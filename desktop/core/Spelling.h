#pragma once
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

class Hunspell;
class MyThes;

namespace desktop {

// Spell checking and the thesaurus of the text fields (Hunspell and MyThes).

// The checker's files, all in one dictionary folder D.
struct SpellingFiles {
    QString configFile;         // D + "Spell.cfg": the options
    QString learningDictionary; // D + "%UserName%_sp.adl": the words the user added, one a line
    QString dictionaryFolder;   // D: the Hunspell dictionaries (*.aff with *.dic)
    QString thesaurusFile;      // D + "th_en_US_v2.dat" (its index beside it, ".idx")
};

// The files in folder D (a trailing separator is added when missing).
SpellingFiles SpellingFilesIn(const QString& folder);
// After a connect: the shared dictionary folder of the settings row, or else the program folder's
// "Dictionaries/".
SpellingFiles SpellingFilesAfterConnect();

// What the options dialog changes, kept in the configuration file.
struct SpellOptions {
    bool ignoreUpperCase = true;   // words in capitals (abbreviations)
    bool ignoreWithNumbers = true; // words holding digits
    bool ignoreAddresses = true;   // e-mail and internet addresses, file paths
    QString dictionary;            // the dictionary's name ("en_ZA"); empty: the first one found
};

// A word of a text: where it starts and how long it is.
struct WordSpan {
    int start = 0;
    int length = 0;
};

// One meaning of a word in the thesaurus.
struct ThesaurusMeaning {
    QString definition;
    QStringList synonyms;
};

class TSpellChecker {
public:
    TSpellChecker();
    ~TSpellChecker();
    TSpellChecker(const TSpellChecker&) = delete;
    TSpellChecker& operator=(const TSpellChecker&) = delete;

    // Points the checker at its files; dictionaries load on first use. Folders searched when the
    // dictionary folder holds no dictionary or thesaurus: the system's (the distribution's packages).
    void SetFiles(const SpellingFiles& files);
    const SpellingFiles& Files() const { return m_files; }
    QStringList SystemDictionaryFolders{QStringLiteral("/usr/share/hunspell"), QStringLiteral("/usr/share/myspell")};
    QStringList SystemThesaurusFolders{QStringLiteral("/usr/share/mythes")};

    SpellOptions Options() const { return m_options; }
    // Stores the options in the configuration file (raises EZYNError when it cannot be written).
    void SetOptions(const SpellOptions& options);
    // The names of the dictionaries that can be chosen.
    QStringList Dictionaries() const;
    // The learning dictionary's file with "%UserName%" replaced by the user's name.
    QString LearningFile() const;

    // The words of a text, without those the options ignore.
    QList<WordSpan> Words(const QString& text) const;
    // True for a word the dictionary knows, that was added or ignored. Without a dictionary every
    // word counts as correct.
    bool IsCorrect(const QString& word);
    QStringList Suggestions(const QString& word);
    // Accepts the word until the program ends.
    void IgnoreAll(const QString& word);
    // Adds the word to the learning dictionary (raises EZYNError when the file cannot be written).
    void AddWord(const QString& word);

    // The meanings of a word with their synonyms; empty without a thesaurus or for an unknown word.
    QList<ThesaurusMeaning> Thesaurus(const QString& word);

private:
    void loadDictionary();
    void loadThesaurus();
    QStringList availableDictionaries() const; // base names (without extension) of the usable pairs
    QString dictionaryBase(const QString& name) const;
    QByteArray toDictionary(const QString& text) const;
    QString fromDictionary(const std::string& text) const;

    SpellingFiles m_files;
    SpellOptions m_options;
    QSet<QString> m_accepted; // learned and ignored words
    std::unique_ptr<Hunspell> m_hunspell;
    std::unique_ptr<MyThes> m_thesaurus;
    bool m_dictionaryTried = false;
    bool m_thesaurusTried = false;
    bool m_latin1 = false;
    bool m_thesaurusLatin1 = false;
};

// What the user chose in the suggestion menu of a misspelt word.
enum SpellAction {
    saNone = 0,
    saReplace = 1,   // the entry's caption replaces the word
    saIgnoreAll = 2, // the word is accepted until the program ends
    saAdd = 3,       // the word goes into the learning dictionary
};

// One entry of the suggestion menu: "-" starts a new group; an entry with children is a sub-menu.
struct SpellMenuEntry {
    QString caption;
    int tag = saNone;
    bool enabled = true;
    QList<SpellMenuEntry> children;
};

// The suggestion menu of a misspelt word: the first suggestions (or a disabled "(no suggestions)"),
// the rest under "More Suggestions", then "Ignore All" and "Add to Dictionary".
QList<SpellMenuEntry> SpellMenuEntries(const QStringList& suggestions);
// The word of the text at that position (a cursor right after a word counts); length 0 when none.
WordSpan WordAt(const QString& text, int position);

// The word of a thesaurus entry without its note ("glad (related term)" gives "glad").
QString SynonymWord(const QString& entry);

// The program's spell checker and thesaurus (zynSpell of the main window). Until the first
// connect its files lie in the program folder.
TSpellChecker& zynSpell();
// Points zynSpell at SpellingFilesAfterConnect (the data module's after-connect step).
void SetSpellingFiles();

} // namespace desktop

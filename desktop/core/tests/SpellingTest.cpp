// Spelling and thesaurus: the checker's files, Hunspell and MyThes behind the options, the learning
// dictionary, and the text controls as a user meets them (underlines, suggestion menu, thesaurus,
// options dialog).
#include "desktop/core/Spelling.h"
#include "desktop/core/ufbData.h"
#include "desktop/core/views/SpellCheckEditors.h"
#include "desktop/core/views/SpellOptionsDialog.h"
#include "desktop/core/views/ThesaurusDialog.h"
#include "desktop/core/tests/WidgetTestApp.h"

#include "maker/SpecialFolders.h"
#include "platform/firebird/Query.h"
#include "testing/firebird/TempDatabase.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>
#include <gtest/gtest.h>

using namespace desktop;
using testing_support::TempDatabase;

namespace {

// Creates the parent folders first, because QFile::open makes none. A failed ASSERT_TRUE leaves
// this helper alone: the calling test is marked as failed but runs on.
void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

void screenshot(QWidget* w, const QString& name)
{
    QDir().mkpath(QDir::currentPath() + QStringLiteral("/screenshots"));
    w->grab().save(QDir::currentPath() + QStringLiteral("/screenshots/") + name);
}

// Chooses the popup entry with that caption as soon as the popup shows (it runs its own loop).
void chooseFromPopup(QObject* owner, const QString& caption, QString* shot = nullptr)
{
    // The popup blocks its caller, so this has to be armed before the call that opens it. Captions
    // are compared exactly and among the top-level entries alone; when none matches, the popup is
    // closed without a choice. The string behind shot must live until the popup has shown.
    auto* timer = new QTimer(owner);
    QObject::connect(timer, &QTimer::timeout, owner, [timer, caption, shot] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        timer->stop();
        timer->deleteLater();
        if (shot)
            screenshot(menu, *shot);
        for (QAction* a : menu->actions())
            if (a->text() == caption)
                a->trigger();
        // trigger() leaves the popup open; without close() its loop would not end and the test
        // would hang.
        menu->close();
    });
    timer->start(10);
}

// Points a checker at a temporary "dict" folder that starts out absent, so a test sees the system
// dictionaries until it writes its own files there. Each test gets a new folder and checker, so
// learned words and options do not pass from one test to the next.
class Spelling : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        checker.SetFiles(SpellingFilesIn(folder()));
    }
    QString folder() const { return temp.filePath(QStringLiteral("dict")); }

    std::unique_ptr<QApplication> app = desktop_tests::EnsureWidgetApp();
    QTemporaryDir temp;
    TSpellChecker checker;
};

TEST(SpellingFiles, SharedFolderOrProgramDictionaries)
{
    auto app = desktop_tests::EnsureWidgetApp();
    QTemporaryDir temp;
    qputenv("XDG_DATA_HOME", temp.filePath("data").toUtf8());
    TempDatabase company = TempDatabase::Company();
    TfbData data;
    data.zynDB.Connect(company.path(), TempDatabase::user(), TempDatabase::password());

    const QString appDict = maker::AppFolder() + QStringLiteral("Dictionaries/");
    // With no settings row the program's own folder is used. The %UserName% mark is still in the
    // learning dictionary's name here; the checker replaces it, as LearningFile() shows in a later
    // test.
    SpellingFiles files = SpellingFilesAfterConnect();
    EXPECT_EQ(files.dictionaryFolder, appDict);
    EXPECT_EQ(files.configFile, appDict + QStringLiteral("Spell.cfg"));
    EXPECT_EQ(files.learningDictionary, appDict + QStringLiteral("%UserName%_sp.adl"));
    EXPECT_EQ(files.thesaurusFile, appDict + QStringLiteral("th_en_US_v2.dat"));

    const QString shared = temp.filePath(QStringLiteral("shared"));
    platform::firebird::Transaction tr(data.zynDB, platform::firebird::TransactionKind::Write);
    platform::firebird::Query q(data.zynDB, tr, "INSERT INTO SYSTEMOPT (ID, SHAREDDICT) VALUES (1, :D)");
    q.SetParam("D", shared);
    q.ExecQuery();
    // The commit comes before the second call so that its read can see the row. The stored path
    // has no closing slash; the folder that comes back has one.
    tr.Commit();
    files = SpellingFilesAfterConnect();
    EXPECT_EQ(files.dictionaryFolder, shared + QLatin1Char('/'));
    EXPECT_EQ(files.configFile, shared + QStringLiteral("/Spell.cfg"));
    EXPECT_TRUE(QDir(shared).exists()) << "the shared folder is made when missing";
}

TEST_F(Spelling, ChecksAndSuggestsWithTheSystemDictionary)
{
    EXPECT_TRUE(checker.IsCorrect(QStringLiteral("colour")));
    EXPECT_TRUE(checker.IsCorrect(QStringLiteral("organise")));
    EXPECT_FALSE(checker.IsCorrect(QStringLiteral("recieve")));
    EXPECT_TRUE(checker.Suggestions(QStringLiteral("recieve")).contains(QStringLiteral("receive")));
    EXPECT_EQ(checker.Dictionaries(), QStringList{QStringLiteral("en_ZA")});
}

TEST_F(Spelling, OptionsDecideWhichWordsAreChecked)
{
    const QString text = QStringLiteral("Send NASA the abc123 file to anna@exampel.com, www.exampel.com/pth or /hoem/ana/notse");
    auto words = [&] {
        QStringList list;
        for (const WordSpan& w : checker.Words(text))
            list << text.mid(w.start, w.length);
        return list;
    };
    // With the options at their defaults, NASA is skipped as upper case, abc123 for its digits,
    // and the e-mail address, web address and path as wholes, misspelt parts included.
    EXPECT_EQ(words(), (QStringList{"Send", "the", "file", "to", "or"}));

    checker.SetOptions({false, false, false, QString()});
    EXPECT_EQ(words(), (QStringList{"Send", "NASA", "the", "abc123", "file", "to", "anna", "exampel", "com", "www",
                                    "exampel", "com", "pth", "or", "hoem", "ana", "notse"}));

    TSpellChecker reread; // the options live in the configuration file
    reread.SetFiles(SpellingFilesIn(folder()));
    EXPECT_FALSE(reread.Options().ignoreUpperCase);
    EXPECT_FALSE(reread.Options().ignoreAddresses);
}

TEST_F(Spelling, LearningDictionaryKeepsAddedWordsIgnoreAllOnlyTheSession)
{
    EXPECT_FALSE(checker.IsCorrect(QStringLiteral("Zyntolvan")));
    checker.AddWord(QStringLiteral("Zyntolvan"));
    checker.IgnoreAll(QStringLiteral("Vozurev"));
    EXPECT_TRUE(checker.IsCorrect(QStringLiteral("Zyntolvan")));
    EXPECT_TRUE(checker.IsCorrect(QStringLiteral("Vozurev")));
    EXPECT_FALSE(checker.LearningFile().contains(QStringLiteral("%UserName%")));
    EXPECT_TRUE(checker.LearningFile().endsWith(QStringLiteral("_sp.adl")));

    // A second checker over the same folder stands for the next session: it reads the learned word
    // from the file, while the ignored word was held by the first checker alone.
    TSpellChecker next;
    next.SetFiles(SpellingFilesIn(folder()));
    EXPECT_TRUE(next.IsCorrect(QStringLiteral("Zyntolvan")));
    EXPECT_FALSE(next.IsCorrect(QStringLiteral("Vozurev")));
}

TEST_F(Spelling, DictionaryInTheFolderComesFirst)
{
    // The .dic file opens with its word count, as Hunspell expects. SetFiles has to run again
    // because SetUp called it before these files existed. The folder's dictionary then replaces
    // the system one instead of adding to it, so colour becomes unknown.
    writeFile(folder() + QStringLiteral("/xx_TEST.aff"), "SET UTF-8\nTRY esiarntolcdugmphbyfvkwz\n");
    writeFile(folder() + QStringLiteral("/xx_TEST.dic"), "2\nhello\nworld\n");
    checker.SetFiles(SpellingFilesIn(folder()));
    EXPECT_EQ(checker.Dictionaries(), QStringList{QStringLiteral("xx_TEST")});
    EXPECT_TRUE(checker.IsCorrect(QStringLiteral("hello")));
    EXPECT_FALSE(checker.IsCorrect(QStringLiteral("colour")));
}

TEST_F(Spelling, ThesaurusAndMenuEntries)
{
    const QList<ThesaurusMeaning> meanings = checker.Thesaurus(QStringLiteral("Happy"));
    ASSERT_FALSE(meanings.isEmpty());
    EXPECT_TRUE(std::any_of(meanings.cbegin(), meanings.cend(),
                            [](const ThesaurusMeaning& m) { return m.synonyms.contains(QStringLiteral("glad")); }));
    EXPECT_TRUE(checker.Thesaurus(QStringLiteral("qwzxv")).isEmpty());
    EXPECT_EQ(SynonymWord(QStringLiteral("glad (related term)")), QStringLiteral("glad"));

    // Eight suggestions stand in the menu itself and the rest move to a sub-menu: ten give s0 to
    // s7 and two children under More Suggestions. With none, a disabled placeholder takes the
    // first place, which is why enabled is compared with suggestions > 0 below.
    const struct {
        int suggestions;
        QStringList captions;
        int moreChildren;
    } cases[] = {
        {0, {"(no suggestions)", "-", "Ignore All", "Add to Dictionary"}, 0},
        {2, {"s0", "s1", "-", "Ignore All", "Add to Dictionary"}, 0},
        {10, {"s0", "s1", "s2", "s3", "s4", "s5", "s6", "s7", "More Suggestions", "-", "Ignore All", "Add to Dictionary"}, 2},
    };
    for (const auto& c : cases) {
        QStringList suggestions;
        for (int i = 0; i < c.suggestions; ++i)
            suggestions << QStringLiteral("s%1").arg(i);
        const QList<SpellMenuEntry> entries = SpellMenuEntries(suggestions);
        QStringList captions;
        for (const SpellMenuEntry& e : entries)
            captions << e.caption;
        EXPECT_EQ(captions, c.captions) << c.suggestions;
        EXPECT_EQ(entries.constFirst().enabled, c.suggestions > 0);
        const auto more = std::find_if(entries.cbegin(), entries.cend(), [](const SpellMenuEntry& e) { return !e.children.isEmpty(); });
        EXPECT_EQ(more == entries.cend() ? 0 : more->children.size(), c.moreChildren);
    }
}

TEST(SpellingWords, WordAtPosition)
{
    const QString text = QStringLiteral("don't  stop");
    const struct {
        // Positions lie between characters. don't covers 0 to 4, and 5, just behind it, still
        // belongs to it; 6 lies between the two spaces and gives an empty span there; 11 is the
        // end of the text and belongs to stop, which starts at 7.
        int position, start, length;
    } cases[] = {{0, 0, 5}, {3, 0, 5}, {5, 0, 5}, {6, 6, 0}, {7, 7, 4}, {11, 7, 4}};
    for (const auto& c : cases) {
        const WordSpan span = WordAt(text, c.position);
        EXPECT_EQ(span.start, c.start) << c.position;
        EXPECT_EQ(span.length, c.length) << c.position;
    }
}

// ---- the text controls

bool underlined(QTextEdit& edit, int start, int length)
{
    // The highlighter puts its marks in the block's layout, not in the document's character
    // formats, so they are looked up there. Just the first block is searched, and a range must
    // match start and length exactly.
    for (const QTextLayout::FormatRange& r : edit.document()->firstBlock().layout()->formats())
        if (r.start == start && r.length == length && r.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
            return true;
    return false;
}

TEST_F(Spelling, MemoUnderlinesAndReplacesFromTheSuggestionMenu)
{
    QTextEdit edit;
    edit.setPlainText(QStringLiteral("I recieve mail"));
    CheckSpellingAsYouType(&edit, checker);
    edit.resize(300, 80);
    edit.show();
    QApplication::processEvents(); // the first highlighting runs from the event loop
    EXPECT_TRUE(underlined(edit, 2, 7));
    EXPECT_FALSE(underlined(edit, 10, 4));
    EXPECT_EQ(edit.contextMenuPolicy(), Qt::CustomContextMenu);
    screenshot(&edit, QStringLiteral("spelling_memo.png"));

    QString shot = QStringLiteral("spelling_suggestions.png");
    chooseFromPopup(&edit, QStringLiteral("receive"), &shot);
    // Position 4 lies inside recieve, which covers 2 to 8. The call blocks until the armed timer
    // has chosen from the popup.
    ShowSpellMenu(&edit, checker, edit.mapToGlobal(QPoint(10, 10)), 4);
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("I receive mail"));
    EXPECT_FALSE(underlined(edit, 2, 7));

    StopCheckingSpelling(&edit);
    edit.setPlainText(QStringLiteral("I recieve mail"));
    EXPECT_FALSE(underlined(edit, 2, 7));
    EXPECT_EQ(edit.contextMenuPolicy(), Qt::DefaultContextMenu);
}

TEST_F(Spelling, PopupAdapterBuildsGroupsAndSubMenus)
{
    QWidget owner;
    TSpellPopup popup;
    QMenu* menu = popup.zynSpellPopupCreateMenu(&owner);
    QStringList suggestions;
    for (int i = 0; i < 10; ++i)
        suggestions << QStringLiteral("s%1").arg(i);
    popup.AddEntries(SpellMenuEntries(suggestions));

    QStringList shown;
    QMenu* more = nullptr;
    for (QAction* a : menu->actions()) {
        shown << (a->isSeparator() ? QStringLiteral("|") : a->text());
        if (a->menu())
            more = a->menu();
    }
    EXPECT_EQ(shown, (QStringList{"s0", "s1", "s2", "s3", "s4", "s5", "s6", "s7", "More Suggestions", "|", "Ignore All",
                                  "Add to Dictionary"}));
    ASSERT_NE(more, nullptr);
    ASSERT_EQ(more->actions().size(), 2);

    QAction* s9 = more->actions().constLast();
    // The zero timer is queued first and fires once the blocking menu loop runs. s9 is the second
    // child, since s8 and s9 are what the eight places left over.
    QTimer::singleShot(0, menu, [menu, s9] {
        s9->trigger(); // a click in the sub-menu
        menu->close();
    });
    QString word;
    int action = saNone;
    EXPECT_TRUE(popup.zynSpellPopupDoMenu(QPoint(0, 0), word, action));
    EXPECT_EQ(word, QStringLiteral("s9"));
    EXPECT_EQ(action, saReplace);

    QTimer::singleShot(0, menu, [menu] { menu->close(); }); // closed without a choice
    // action still holds saReplace from the first run, so this proves that closing without a
    // choice sets it back to saNone.
    EXPECT_FALSE(popup.zynSpellPopupDoMenu(QPoint(0, 0), word, action));
    EXPECT_EQ(action, saNone);
}

TEST_F(Spelling, LineEditIgnoreAllAndAddFromTheMenu)
{
    QLineEdit line(QStringLiteral("Vozurev and Zyntolvan"));
    CheckSpellingAsYouType(&line, checker);
    line.show();
    chooseFromPopup(&line, QStringLiteral("Ignore All"));
    // Position 1 is in Vozurev (0 to 6) and 14, below, in Zyntolvan (12 to 20). The timer stops
    // with the first popup, so the second call needs its own.
    ShowSpellMenu(&line, checker, line.mapToGlobal(QPoint(2, 2)), 1);
    chooseFromPopup(&line, QStringLiteral("Add to Dictionary"));
    ShowSpellMenu(&line, checker, line.mapToGlobal(QPoint(2, 2)), 14);

    EXPECT_EQ(line.text(), QStringLiteral("Vozurev and Zyntolvan"));
    EXPECT_TRUE(checker.IsCorrect(QStringLiteral("Vozurev")));
    QFile learned(checker.LearningFile());
    ASSERT_TRUE(learned.open(QIODevice::ReadOnly));
    // The whole file is compared: the added word is written with a line end, and the ignored one
    // does not reach the file.
    EXPECT_EQ(learned.readAll(), QByteArray("Zyntolvan\n"));
}

TEST_F(Spelling, ThesaurusReplacesTheWordAtTheCursor)
{
    QLineEdit line(QStringLiteral("a happy day"));
    // happy covers 2 to 6, so the cursor at 4 is inside it and the dialog opens with that word.
    line.setCursorPosition(4);
    EXPECT_EQ(MakeThesaurusDialog(nullptr, checker, nullptr), nullptr);
    std::unique_ptr<QWidget> widget(MakeThesaurusDialog(&line, checker, nullptr));
    auto* dialog = qobject_cast<TThesaurusDialog*>(widget.get());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->edtWord->text(), QStringLiteral("happy"));
    ASSERT_GT(dialog->lstMeanings->count(), 0);
    dialog->show();
    screenshot(dialog, QStringLiteral("thesaurus.png"));

    // The list shows the synonym with its note; accept() puts the bare word in the text. The
    // synonyms are there without a meaning being picked by the test.
    const QList<QListWidgetItem*> glad = dialog->lstSynonyms->findItems(QStringLiteral("glad (related term)"), Qt::MatchExactly);
    ASSERT_EQ(glad.size(), 1);
    dialog->lstSynonyms->setCurrentItem(glad.constFirst());
    dialog->accept();
    EXPECT_EQ(line.text(), QStringLiteral("a glad day"));
}

TEST_F(Spelling, OptionsDialogSavesTheChoices)
{
    TSpellOptionsDialog dialog(checker);
    EXPECT_TRUE(dialog.chkNumbers->isChecked());
    dialog.show();
    screenshot(&dialog, QStringLiteral("spelling_options.png"));
    dialog.chkNumbers->setChecked(false);
    dialog.accept();
    // accept() passes the change to the checker and writes the configuration file; the upper-case
    // choice, left alone, keeps its value.
    EXPECT_FALSE(checker.Options().ignoreWithNumbers);
    EXPECT_TRUE(checker.Options().ignoreUpperCase);
    EXPECT_TRUE(QFile::exists(folder() + QStringLiteral("/Spell.cfg")));
}

} // namespace

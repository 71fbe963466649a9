// The update steps: the argument check, the retry question and the restart of the program.
#include "UnpackerFixtures.h"

#include "update_unpacker/UpdateRun.h"

#include "maker/zynTaskDialog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace unpacker;
using namespace unpacker_tests;

namespace {

// Compared as a whole with the content of the message shown, so the spaces before the line breaks
// count too. A change to the wording in the program has to be repeated here.
const QString kMissingArguments =
    "You must supply all three parameters \n\nLocation of file to unpack\nDirectory unpack to \nApplication to re-load";
const QString kSorry = "Sorry: Still could not unpack Cabinet file - You application is not up to date";

TEST(UpdateArguments, ABlankOrMissingArgumentGivesTheMessage)
{
    // Blank means more than empty: two spaces or a lone tab are refused as well. The first element
    // is the program's own name, so three arguments make a list of four; a fifth element is
    // accepted and ignored.
    const struct {
        QStringList commandLine;
        bool accepted;
    } cases[] = {
        {{"qulLoad", "/a/u.cab", "/a/", "/a/zyn719"}, true},
        {{"qulLoad", "/a/u.cab", "/a/", "/a/zyn719", "ignored"}, true},
        {{"qulLoad", "/a/u.cab", "/a/"}, false},
        {{"qulLoad"}, false},
        {{"qulLoad", "/a/u.cab", "  ", "/a/zyn719"}, false},
        {{"qulLoad", "", "/a/", "/a/zyn719"}, false},
        {{"qulLoad", "/a/u.cab", "/a/", "\t"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandLine.join('|').toStdString());
        // A new recorder for each case, so that the count of one message below belongs to this
        // command line alone.
        maker::ScriptedTaskMessages messages;
        const UpdateArguments arguments = ReadArguments(c.commandLine);
        EXPECT_EQ(CheckArguments(arguments), c.accepted);
        if (c.accepted) {
            EXPECT_TRUE(messages.asked().isEmpty());
            EXPECT_EQ(arguments.program, "/a/zyn719");
        } else {
            ASSERT_EQ(messages.asked().size(), 1);
            EXPECT_EQ(messages.asked().at(0).content, kMissingArguments);
            EXPECT_EQ(messages.asked().at(0).icon, maker::tiInformation);
            EXPECT_EQ(messages.asked().at(0).buttons, maker::TCommonButtons(maker::cbOK));
        }
    }
    // Spaces count only when deciding whether an argument is blank; a path with spaces around it
    // is passed on unchanged.
    EXPECT_EQ(ReadArguments({"q", " /a/u.cab ", "/a", "p"}).cabinet, " /a/u.cab ") << "kept as given";
}

// Answers the questions from a script and runs something when asked, as a user who closes the
// program in the meantime would.
class Answering : public maker::ScriptedTaskMessages {
public:
    std::function<void()> whenAsked;
    int present(const maker::TaskMessage& message) override
    {
        // The hook runs before the answer is returned, so whatever it changes on disk is already
        // in place when the caller acts on a Yes and tries again.
        if (whenAsked)
            whenAsked();
        return ScriptedTaskMessages::present(message);
    }
};

class UpdateRunTest : public ::testing::Test {
protected:
    QTemporaryDir work;
    QString app;
    QString cabinet;
    UpdateArguments arguments;

    void SetUp() override
    {
        ASSERT_TRUE(work.isValid());
        app = work.path() + "/app";
        // The execute bits matter to the tests that start this file as a program. The cabinet is
        // built beside the app folder and not in it, so the folder holds just the two old files.
        WriteFile(app + "/zyn719", "old program", 0755);
        WriteFile(app + "/readme.txt", "old readme");
        cabinet = BuildCabinet(work.path(), "zyn3001.cab", {{"zyn719", "new program"}, {"readme.txt", "new readme"}});
        arguments = {cabinet, app + '/', app + "/zyn719"};
    }
    // Something that keeps the extraction from finishing until it is removed.
    QString Obstruct()
    {
        // A folder with a file in it now has the name the cabinet wants for a file. The plain
        // readme.txt must be removed first, because the same path cannot be both.
        WriteFile(app + "/readme.txt/busy", "in the way");
        return app + "/readme.txt";
    }
};

TEST_F(UpdateRunTest, RetryQuestionAndItsOutcomes)
{
    const QString question = "Not all files could be extracted \n\nThis may be because " + app
                             + "/zyn719 has not completed closing\n\nWould you like to try Again";
    // In the "dialog not shown" row the obstruction is gone by the time the question returns, so a
    // retry would succeed; extracted being false therefore proves that mrNone does not lead to
    // one. In the last row Yes is answered but the obstruction stays, which gives the question and
    // then the closing apology.
    const struct {
        const char* name;
        bool firstFails;
        int answer;
        bool cleared;      // the obstruction is gone when the question comes
        bool extracted;
        QStringList messages;
    } cases[] = {
        {"extracted at once", false, 0, false, true, {}},
        {"fails, No", true, maker::mrNo, false, false, {question}},
        {"fails, dialog not shown", true, maker::mrNone, true, false, {question}},
        {"fails, Yes, the retry succeeds", true, maker::mrYes, true, true, {question}},
        {"fails twice", true, maker::mrYes, false, false, {question, kSorry}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An earlier case may have left new files or the obstruction behind, so each case starts
        // again from the two old files.
        QDir(app).removeRecursively();
        WriteFile(app + "/zyn719", "old program", 0755);
        WriteFile(app + "/readme.txt", "old readme");
        QString obstruction;
        if (c.firstFails) {
            QFile::remove(app + "/readme.txt");
            obstruction = Obstruct();
        }
        Answering messages;
        // The first row never asks, so its answer of 0 goes unused.
        messages.answer(c.answer);
        if (c.cleared)
            messages.whenAsked = [&] { QDir(obstruction).removeRecursively(); };

        CabFile cab(arguments.cabinet, TargetFolder(arguments));
        EXPECT_EQ(ExtractWithRetry(cab, arguments), c.extracted);
        QStringList shown;
        for (const maker::TaskMessage& m : messages.asked())
            shown << m.content;
        EXPECT_EQ(shown, c.messages);
        // When there are two messages the question is the first; the second one's text was already
        // compared above.
        if (!messages.asked().isEmpty()) {
            const maker::TaskMessage& asked = messages.asked().at(0);
            EXPECT_EQ(asked.buttons, maker::TCommonButtons(maker::cbYes | maker::cbNo));
            EXPECT_EQ(asked.icon, maker::tiQuestion);
            EXPECT_EQ(asked.defaultButton, maker::mrYes);
            EXPECT_FALSE(asked.title.isEmpty());
            EXPECT_TRUE(asked.instruction.isEmpty());
        }
        // Nothing stands in the way of zyn719 itself, yet it must keep its old content when
        // readme.txt fails: the update goes in as a whole or not at all.
        EXPECT_EQ(ReadFile(app + "/zyn719"), c.extracted ? "new program" : "old program");
    }
}

TEST_F(UpdateRunTest, ARefusedCabinetIsReportedAndNotTriedAgain)
{
    // Entry 1 is readme.txt, counted from zero. The new name, two dots, a backslash and dme.txt,
    // has the same 10 characters, as PatchEntry requires, so the padding adds nothing.
    PatchEntry(cabinet, 1, QByteArray("..\\dme.txt").leftJustified(10, 'x'), std::nullopt);
    maker::ScriptedTaskMessages messages;
    messages.answer(maker::mrOK);
    CabFile cab(arguments.cabinet, TargetFolder(arguments));
    EXPECT_FALSE(ExtractWithRetry(cab, arguments));
    ASSERT_EQ(messages.asked().size(), 1) << "a notice and no question";
    EXPECT_EQ(messages.asked().at(0).buttons, maker::TCommonButtons(maker::cbOK));
    EXPECT_EQ(messages.asked().at(0).icon, maker::tiError);
    EXPECT_TRUE(messages.asked().at(0).content.contains("outside the program folder")) << messages.asked().at(0).content.toStdString();
    // The entry for zyn719 is harmless, but one refused name keeps the whole cabinet out.
    EXPECT_EQ(ReadFile(app + "/zyn719"), "old program");
}

TEST_F(UpdateRunTest, RestartsTheProgramInsideTheFolderWithAuto)
{
    // The folder as the command line gives it, with and without a trailing separator: the files go
    // into it either way and the program starts in it as given.
    for (const QString& folder : {app + '/', app}) {
        SCOPED_TRACE(folder.toStdString());
        arguments.folder = folder;
        maker::ScriptedTaskMessages messages;
        CabFile cab(arguments.cabinet, TargetFolder(arguments));
        ASSERT_TRUE(ExtractWithRetry(cab, arguments));
        RecordingLauncher launcher;
        EXPECT_TRUE(RestartProgram(arguments, launcher));
        ASSERT_EQ(launcher.starts.size(), 1);
        // The launcher gets the path with links resolved, while the working folder and the status
        // text keep the form given on the command line.
        EXPECT_EQ(launcher.starts.at(0).program, QFileInfo(app + "/zyn719").canonicalFilePath());
        EXPECT_EQ(launcher.starts.at(0).arguments, QStringList{"AUTO"});
        EXPECT_EQ(launcher.starts.at(0).folder, folder);
        EXPECT_TRUE(messages.asked().isEmpty());
        EXPECT_EQ(RestartStatus(arguments), "Re-Starting: " + app + "/zyn719");
    }
}

TEST_F(UpdateRunTest, OnlyAProgramInsideTheFolderIsStarted)
{
    // This program exists and can be executed, so its refusal comes from where it lies and not
    // from a missing file.
    WriteFile(work.path() + "/other/zyn719", "elsewhere", 0755);
    QFile::link(work.path() + "/other/zyn719", app + "/link-out");
    QDir().mkpath(app + "/bin");
    // The twin's path begins with the same text as the folder's, app2 against app, so comparing
    // the paths as plain text without a separator would let it through. The link lies inside the
    // folder, but its target does not.
    const struct {
        const char* name;
        QString program;
    } cases[] = {
        {"a program of another folder", work.path() + "/other/zyn719"},
        {"a way out through ..", app + "/../other/zyn719"},
        {"a link out of the folder", app + "/link-out"},
        {"a relative name", "zyn719"},
        {"a program that is not there", app + "/missing"},
        {"a folder", app + "/bin"},
        {"the folder's twin", app + "2/zyn719"},
    };
    // The table holds only path strings, so creating the twin here, before the loop, is early
    // enough.
    WriteFile(app + "2/zyn719", "twin", 0755);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        arguments.program = c.program;
        maker::ScriptedTaskMessages messages;
        RecordingLauncher launcher;
        EXPECT_FALSE(RestartProgram(arguments, launcher));
        EXPECT_TRUE(launcher.starts.isEmpty());
        ASSERT_EQ(messages.asked().size(), 1);
        EXPECT_TRUE(messages.asked().at(0).content.contains(c.program));
    }
}

TEST_F(UpdateRunTest, AStartThatFailsIsReported)
{
    maker::ScriptedTaskMessages messages;
    RecordingLauncher launcher;
    // RecordingLauncher notes the request before it returns this result, so a failed start still
    // counts as one in the list; a second entry would mean the start was repeated.
    launcher.result = false;
    EXPECT_FALSE(RestartProgram(arguments, launcher));
    EXPECT_EQ(launcher.starts.size(), 1);
    ASSERT_EQ(messages.asked().size(), 1);
    EXPECT_EQ(messages.asked().at(0).content, app + "/zyn719 could not be started again.");
}

TEST_F(UpdateRunTest, TheDetachedLauncherStartsARealProgramThatOutlivesTheCall)
{
    // A program of the folder that notes its argument and working folder.
    WriteFile(app + "/zyn719", "#!/bin/sh\necho \"$1 $(pwd)\" > \"$(dirname \"$0\")/started.txt\"\n", 0755);
    QFile::remove(app + "/started.txt");
    DetachedLauncher launcher;
    maker::ScriptedTaskMessages messages;
    ASSERT_TRUE(RestartProgram(arguments, launcher));
    const QString expected = "AUTO " + QFileInfo(app).canonicalFilePath() + "\n";
    // Waits at most about 5 seconds, 500 rounds of 10 ms. It compares the content and not just the
    // file's existence, because the shell creates started.txt before echo has written the line.
    for (int i = 0; i < 500 && ReadFile(app + "/started.txt") != expected; ++i)
        QThread::msleep(10); // waits for another process, not for this one
    EXPECT_EQ(ReadFile(app + "/started.txt"), expected);
}

} // namespace

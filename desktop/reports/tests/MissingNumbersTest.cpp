/*
 * Checks the search for numbers missing from a sequence, first as a plain function on strings and
 * then through its window. The function walks from a start to an end number and returns those not
 * among the stored ones, up to a limit. The window tests work on stored job and bill numbers of
 * the billing database, set the range by keyboard or directly, press the check button and read the
 * result back from the grid with listed().
 */
#include "desktop/reports/MissingNumbers.h"
#include "desktop/reports/views/ufrmRepMiss.h"

#include "ReportsFixture.h"

#include "platform/ui/DataGrid.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace desktop;

namespace {

// Builds the expected numbers from one value to another, both included, padded with zeros:
// Range("BI", 6, 10) gives BI000006 to BI000010. It is empty when from is greater than to, and a
// number longer than the width is not cut.
QStringList Range(const QString& prefix, int from, int to, int width = 6)
{
    QStringList numbers;
    for (int n = from; n <= to; ++n)
        numbers << prefix + QString::number(n).rightJustified(width, '0');
    return numbers;
}

// One walk: the range asked for, the numbers already stored and the missing ones expected, in
// walking order. The name appears in the failure message.
struct WalkCase {
    const char* name;
    QString start, end;
    QStringList stored;
    QStringList missing;
};

} // namespace

TEST(MissingNumbersWalk, ListsTheExpectedNumbersThatAreNotStored)
{
    // Two cases need tracing. After BI999999 the digits are used up, so the prefix moves on and
    // counting restarts at 1: the next number is BJ000001, not BJ000000. From "7" there is no
    // prefix to move on, so the walk stops after 9 and never reaches 99. Stored numbers must match
    // in case and width as well: "bi000002" and "BI00003" do not fill the gaps at 2 and 3.
    const WalkCase cases[] = {
        {"gaps", "BI000001", "BI000010", {"BI000002", "BI000005"},
         QStringList{"BI000001", "BI000003", "BI000004"} + Range("BI", 6, 10)},
        {"no stored number at all: every number is missing", "BI000001", "BI000004", {}, Range("BI", 1, 4)},
        {"numbers of another width or prefix are passed over", "BI000001", "BI000004", {"bi000002", "BI00003", "BI000004"},
         Range("BI", 1, 3)},
        {"blanks around stored numbers are ignored", "BI000001", "BI000003", {" BI000001", "BI000002  "}, {"BI000003"}},
        {"start equal to end and stored", "BI000007", "BI000007", {"BI000007"}, {}},
        {"start after end", "BI000009", "BI000001", {}, {}},
        {"across the digits' roll-over", "BI999998", "BJ000002", {"BI999999"}, {"BI999998", "BJ000001", "BJ000002"}},
        {"digits only, the walk ends where the sequence would restart at 1", "7", "99", {"8"}, {"7", "9"}},
    };
    for (const WalkCase& c : cases) {
        const MissingNumbers found = FindMissingNumbers(c.start, c.end, c.stored);
        EXPECT_EQ(found.missing, c.missing) << c.name;
        EXPECT_FALSE(found.tooLarge) << c.name;
    }
}

TEST(MissingNumbersWalk, ARangeTooLargeIsCutAndSaysSo)
{
    // The limit of 5 counts the missing numbers, not the steps walked: N0000002 is stored and uses
    // up no place, so the list runs to N0000006.
    const MissingNumbers found = FindMissingNumbers("N0000001", "N9999999", {"N0000002"}, 5);
    EXPECT_EQ(found.missing, QStringList({"N0000001", "N0000003", "N0000004", "N0000005", "N0000006"}));
    EXPECT_TRUE(found.tooLarge);
    // From 1 to 6 with 2 stored there are exactly five missing numbers, so nothing is cut and the
    // flag stays false.
    EXPECT_FALSE(FindMissingNumbers("N0000001", "N0000006", {"N0000002"}, 5).tooLarge) << "exactly the limit";
}

// Opens the window over a database with the jobs JOB002 and JOB004 stored, so the range JOB001 to
// JOB005 has gaps at 1, 3 and 5.
class MissingNumbersWindow : public RangeReportsTest {
protected:
    void SetUp() override
    {
        RangeReportsTest::SetUp();
        for (const char* job : {"JOB002", "JOB004"})
            addEntry("C1", {{"REFERENCE", job}});
        window = std::make_unique<TfrmRepMiss>(*data, &ui);
        // The unique_ptr owns the window; if closing deleted it too, it would be destroyed twice.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // Reads the grid from top to bottom by moving the focus to each shown row and taking its
    // number, so the focused row changes as a side effect.
    QStringList listed() const
    {
        QStringList numbers;
        for (int r = 0; r < window->lstMissing->shownRowCount(); ++r) {
            window->lstMissing->focusRow(r);
            numbers << window->lstMissing->focusedValue("CHECKNUMBER").toString();
        }
        return numbers;
    }

    // Declared in the derived class, so it is destroyed before the members of the base fixture,
    // such as the ui object the window was given.
    std::unique_ptr<TfrmRepMiss> window;
};

TEST_F(MissingNumbersWindow, ChecksJobNumbersTypedByKeyboard)
{
    EXPECT_TRUE(window->rbJobNumber->isChecked()) << "Job Number is chosen at first";
    window->edtStart->setFocus();
    QTest::keyClicks(window->edtStart, "JOB001");
    // Return moves on from the start field, and leaving that field is what fills the end field.
    QTest::keyClick(window->edtStart, Qt::Key_Return);
    EXPECT_EQ(window->edtEnd->text(), "JOB001") << "leaving the start copies it";
    // The end field now holds the copied JOB001; without the selection the new number would not
    // replace it.
    window->edtEnd->selectAll();
    QTest::keyClicks(window->edtEnd, "JOB005");
    QTest::mouseClick(window->btnCheck, Qt::LeftButton);
    EXPECT_EQ(listed(), QStringList({"JOB001", "JOB003", "JOB005"}));
    EXPECT_TRUE(messages.asked().isEmpty());
    QDir().mkpath(QDir::currentPath() + "/screenshots");
    EXPECT_TRUE(window->grab().save(QDir::currentPath() + "/screenshots/frmRepMiss.png"));
}

TEST_F(MissingNumbersWindow, BillNumbersAreTypedInUpperCaseAndEightLong)
{
    // Together with TB000003 the data must already hold TB000001, as the range 1 to 4 is expected
    // to lack just 2 and 4.
    addEntry("C2", {{"BILLNO", "TB000003"}});
    QTest::mouseClick(window->rbBillingNumber, Qt::LeftButton);
    window->edtStart->setFocus();
    // Nine characters are typed; the ninth is dropped, and the letters turn into capitals.
    QTest::keyClicks(window->edtStart, "tb0000019");
    EXPECT_EQ(window->edtStart->text(), "TB000001");
    // Moving the focus has the same effect as Return: the end field takes over the start.
    window->edtEnd->setFocus();
    EXPECT_EQ(window->edtEnd->text(), "TB000001");
    window->edtEnd->selectAll();
    QTest::keyClicks(window->edtEnd, "tb000004");
    QTest::mouseClick(window->btnCheck, Qt::LeftButton);
    EXPECT_EQ(listed(), QStringList({"TB000002", "TB000004"}));
}

TEST_F(MissingNumbersWindow, ARangeWithoutStoredNumbersSaysSoAndKeepsTheList)
{
    window->edtStart->setText("JOB001");
    window->edtEnd->setText("JOB005");
    QTest::mouseClick(window->btnCheck, Qt::LeftButton);
    ASSERT_EQ(listed(), QStringList({"JOB001", "JOB003", "JOB005"}));

    // The first pair is a valid range in which nothing is stored, the second runs backwards. For
    // the first, FindMissingNumbers would count all numbers as missing, so the window has to tell
    // this case apart and show a message instead of a list.
    for (const auto& [start, end] : {std::pair{"NEW01", "NEW03"}, std::pair{"NEW09", "NEW01"}}) {
        // The count is taken anew in each round, so the check does not depend on how many messages
        // came before.
        const auto before = messages.asked().size();
        window->edtStart->setText(start);
        window->edtEnd->setText(end);
        QTest::mouseClick(window->btnCheck, Qt::LeftButton);
        ASSERT_EQ(messages.asked().size(), before + 1) << start;
        EXPECT_EQ(messages.asked().last().content, "No records found between the range specified");
        EXPECT_EQ(messages.asked().last().icon, maker::tiInformation);
        EXPECT_EQ(listed(), QStringList({"JOB001", "JOB003", "JOB005"})) << "the list keeps what it showed";
    }
}

TEST_F(MissingNumbersWindow, ABlankStartFillsTheEndWithZAndIsRefused)
{
    // Leaving an empty start field fills the end with 50 letters Z, a bound that sorts after
    // ordinary numbers. The check still refuses to run without a start.
    window->edtStart->setFocus();
    window->edtEnd->setFocus();
    EXPECT_EQ(window->edtEnd->text(), QString(50, 'Z'));
    QTest::mouseClick(window->btnCheck, Qt::LeftButton);
    ASSERT_EQ(messages.asked().size(), 1);
    EXPECT_EQ(messages.asked()[0].content, "Enter the Starting Number.");
}

TEST_F(MissingNumbersWindow, ExportsTheListAndClosesWithEscape)
{
    window->edtStart->setText("JOB001");
    window->edtEnd->setText("JOB003");
    QTest::mouseClick(window->btnCheck, Qt::LeftButton);
    const QString bare = pdfFolder() + "missing";
    // Replaces the question for a file name, so no dialog opens. The name has no extension on
    // purpose: the export has to add ".xlsx".
    window->AskExportFile = [&] { return bare; };
    // The answer is prepared before the click because the question about opening the file is asked
    // while the click is being handled.
    messages.answer(maker::mrYes);
    QTest::mouseClick(window->btnExport, Qt::LeftButton);
    EXPECT_TRUE(QFile::exists(bare + ".xlsx"));
    ASSERT_EQ(messages.asked().size(), 1);
    EXPECT_EQ(messages.asked()[0].content, "Would you like to open the Excel file now ");
    EXPECT_EQ(ui.opened, QStringList({bare + ".xlsx"}));

    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

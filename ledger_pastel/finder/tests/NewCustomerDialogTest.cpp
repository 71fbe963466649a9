// The "Customer Creation" dialog driven by keyboard and mouse, alone and from the finder's
// "Create new account" button.
#include "ledger_pastel/core/CustomerReaders.h"
#include "ledger_pastel/core/testing/PastelTestSupport.h"
#include "ledger_pastel/finder/TfrmNewCustomer.h"
#include "ledger_pastel/finder/TfrmzynFinderClass.h"

#include "maker/zynTaskDialog.h"
#include "testing/ui/WindowTesting.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace pastel;
using namespace pastel::testing;

namespace {

// Fixture with a version 8 company in which SMI001 and SMI002 are already taken, so that proposing
// a code for a name starting with "Smi" has to pass over them. Only the three files these tests
// work with are opened: customers, contacts and the parameters that hold the address labels.
class NewCustomerDialog : public PastelTest {
protected:
    void SetUp() override
    {
        PastelTest::SetUp();
        const QString folder = home.filePath("company") + "/";
        CompanyBuilder company(folder, 8);
        company.AddStandardRecords();
        // These records carry nothing but their number, which is enough to occupy the code.
        for (const char* taken : {"SMI001", "SMI002"})
            company.Add(PastelFile::AccMasd, [&](PastelRecord& r) { r.setText("Number", taken); });
        // The array counts from 0 but the record's elements from 1. Each label fills a field of 10
        // characters, so "Street" later comes back with four blanks after it.
        company.Edit(PastelFile::AccPrmDc, 0, [](PastelRecord& r) {
            const char* labels[] = {"Street", "Suburb", "City", "Province", "Code"};
            for (int n = 1; n <= 5; ++n)
                r.setElementText("PostalAddress", n, 10, labels[n - 1]);
        });
        // The company must be on disk before its version is detected and its files are opened.
        company.Write();
        const auto v = int16_t(GetPastelDataVersion(folder).version);
        Pastel().PastelDataVersion = v;
        ASSERT_TRUE(OpenAccMasd(folder, v) && OpenAccDeliv(folder, v) && OpenAccPrmDc(folder, v));
    }

    // Moving the focus matters as much as the typing: it makes the box before lose the focus,
    // which is what sets off the code proposal after the name. The keys are added to text already
    // in the box.
    static void Type(QWidget* box, const QString& text)
    {
        box->setFocus();
        QTest::keyClicks(box, text);
    }

    static void SaveScreenshot(QWidget& window, const QString& name)
    {
        // Saving an image does not create missing folders, so the folder is made first.
        QDir().mkpath(QDir::currentPath() + "/screenshots");
        window.grab().save(QDir::currentPath() + "/screenshots/" + name);
    }
};

} // namespace

TEST_F(NewCustomerDialog, ACustomerTypedInAndCreated)
{
    TfrmNewCustomer dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle(), "Customer Creation");
    EXPECT_EQ(dialog.lblAddress[0]->text(), "Street    ");
    EXPECT_EQ(dialog.lblAddress[4]->text(), "Code      ");
    EXPECT_EQ(dialog.btnOK->text(), "Create...");

    // Typed before the name on purpose, to show that leaving the name overwrites it.
    Type(dialog.edtAccountNo, "TYPED1");
    Type(dialog.edtName, "Smith & Sons (Pty) Ltd.");
    // Enter moves the focus, and leaving the name proposes a code from its first three letters and
    // a number: SMI001 and SMI002 exist, so SMI003 follows.
    QTest::keyClick(dialog.edtName, Qt::Key_Return);
    EXPECT_EQ(dialog.edtAccountNo->text(), "SMI003") << "leaving the name replaces the typed code";
    EXPECT_TRUE(dialog.edtAccountNo->hasFocus()) << "Enter moves on";
    QTest::keyClick(dialog.edtAccountNo, Qt::Key_Return);
    // The keys go to whichever box has the focus, not to a named one, so this also checks that
    // Enter walks through the five address lines in order and ends at the contact.
    for (const char* line : {"1 Main Road", "Gardens", "Cape Town", "Western Cape", "8001"}) {
        QTest::keyClicks(QApplication::focusWidget(), line);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    EXPECT_EQ(QApplication::focusWidget(), dialog.edtContact);
    QTest::keyClicks(dialog.edtContact, "Sam Smith");
    Type(dialog.edtPhone, "021 555 7000");
    // One character more than the 200 the field can hold.
    Type(dialog.edtEmail, QString(201, 'e'));
    Type(dialog.edtVatNo, "4111111111");
    SaveScreenshot(dialog, "pastel_new_customer.png");

    {
        // Collects the messages of this first attempt only; the block ends it before the second
        // attempt sets up its own. Exactly one message means that the length check stops the
        // creation before any confirmation is asked.
        maker::ScriptedTaskMessages messages;
        QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
        ASSERT_EQ(messages.asked().size(), 1);
        EXPECT_TRUE(messages.asked()[0].content.contains("email address can hold at most 200"))
            << messages.asked()[0].content.toStdString();
        EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open for a correction";
        // Seek answers 4 when the account is not there and 0 when it is, so nothing was written.
        EXPECT_EQ(SeekCustomer("SMI003"), 4);
    }
    // Typing adds to the box, so the long address has to be removed first.
    dialog.edtEmail->clear();
    Type(dialog.edtEmail, "sam@smith.example.com");
    maker::ScriptedTaskMessages messages;
    // The answer must be ready before the click, because the question is asked while the click is
    // being handled.
    messages.answer(maker::mrYes);
    QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Result(), "SMI003");
    // The readers take no key, so they depend on this seek having found the record first. The same
    // goes for the contact below, which is a record of its own in another file.
    ASSERT_EQ(SeekCustomer("SMI003"), 0);
    EXPECT_EQ(ReadCustomerName().trimmed(), "Smith & Sons (Pty) Ltd.");
    EXPECT_EQ(ReadCustomerAddressLine(3), "Cape Town");
    ASSERT_EQ(SeekDelivery("SMI003", QString()), 0);
    EXPECT_EQ(ReadContactName(), "Sam Smith");
    EXPECT_EQ(ReadContactEmail(), "sam@smith.example.com");
}

TEST_F(NewCustomerDialog, EscapeAndCancelCreateNothing)
{
    // Both ways out get a fresh dialog. The second round proposes NOB001 again, which shows that a
    // proposal alone does not reserve the code.
    for (const bool escape : {true, false}) {
        TfrmNewCustomer dialog;
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        Type(dialog.edtName, "Nobody Ltd");
        QTest::keyClick(dialog.edtName, Qt::Key_Return);
        EXPECT_EQ(dialog.edtAccountNo->text(), "NOB001");
        if (escape)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        else
            QTest::mouseClick(dialog.btnCancel, Qt::LeftButton);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(dialog.Result(), QString());
        EXPECT_EQ(SeekCustomer("NOB001"), 4);
    }
    TfrmNewCustomer blank;
    blank.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&blank));
    maker::ScriptedTaskMessages messages;
    blank.edtAccountNo->setFocus(); // leaving the empty name proposes "001"
    EXPECT_EQ(blank.edtAccountNo->text(), "001");
    // Selecting the proposed "001" lets the three blanks replace it instead of being added to it.
    blank.edtAccountNo->selectAll();
    QTest::keyClicks(blank.edtAccountNo, "   ");
    QTest::mouseClick(blank.btnOK, Qt::LeftButton);
    EXPECT_TRUE(messages.asked().isEmpty()) << "a blank account code does nothing";
    EXPECT_TRUE(blank.isVisible());
}

// Follows a new account from the finder's button through the dialog and back: the code created
// there becomes the finder's result without a row being picked.
TEST_F(NewCustomerDialog, TheFindersCreateButtonPicksTheNewAccount)
{
    FinderOptions options;
    options.FindType = 1;
    options.ShowCreate = true;
    TfrmzynFinderClass finder(options);
    finder.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&finder));
    auto* create = finder.findChild<QPushButton*>("btnCreate");
    ASSERT_NE(create, nullptr);
    EXPECT_TRUE(create->isVisible());
    EXPECT_EQ(create->text(), "Create new account");

    maker::ScriptedTaskMessages messages;
    messages.answer(maker::mrYes);
    // Has to be set up before the button is clicked: the click does not return until the modal
    // dialog has closed, so the dialog must be driven from inside it.
    testing_support::WhenModal<TfrmNewCustomer>(&finder, [](TfrmNewCustomer* dialog) {
        dialog->edtName->setFocus();
        QTest::keyClicks(dialog->edtName, "Jones Plumbing");
        QTest::keyClick(dialog->edtName, Qt::Key_Return);
        // No code starting with JON is taken, so the numbering begins at 001.
        EXPECT_EQ(dialog->edtAccountNo->text(), "JON001") << "leaving the name proposes the code";
        SaveScreenshot(*dialog, "pastel_new_customer_from_finder.png");
        // Ends the modal dialog, with the confirmation answered by the mrYes given above, and lets
        // the outer click return.
        QTest::mouseClick(dialog->btnOK, Qt::LeftButton);
    });
    QTest::mouseClick(create, Qt::LeftButton);
    EXPECT_FALSE(finder.isVisible()) << "a created account closes the finder";
    EXPECT_EQ(finder.FinderResult(), "JON001");
    EXPECT_EQ(SeekCustomer("JON001"), 0);

    // Without ShowCreate the button still exists and can be found by its name, but it stays
    // hidden.
    FinderOptions plain;
    plain.FindType = 1;
    TfrmzynFinderClass without(plain);
    without.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&without));
    EXPECT_FALSE(without.findChild<QPushButton*>("btnCreate")->isVisible());
}

// The account code goes into the ledger's customer file as typed: one typed in lower case is kept
// in lower case, on the customer and on its main contact.
TEST_F(NewCustomerDialog, AnAccountCodeTypedInLowerCaseIsCreatedAsTyped)
{
    TfrmNewCustomer dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    Type(dialog.edtName, "Lowly Traders");
    QTest::keyClick(dialog.edtName, Qt::Key_Return);
    // The code is changed after the name has been left; in the other order the proposal would
    // replace it, as it does with TYPED1 in the first test.
    dialog.edtAccountNo->selectAll();
    QTest::keyClicks(dialog.edtAccountNo, "low07");
    EXPECT_EQ(dialog.edtAccountNo->text(), "low07");
    maker::ScriptedTaskMessages messages;
    messages.answer(maker::mrYes); // "This will create the basic information as a Pastel account"
    QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
    EXPECT_EQ(dialog.Result(), "low07");
    // Sought in the same lower case as it was typed. The account read back is compared too, so a
    // match that ignored case would not be enough to pass.
    ASSERT_EQ(SeekCustomer("low07"), 0);
    EXPECT_EQ(ReadCustomerAccount().trimmed(), "low07");
    EXPECT_EQ(ReadCustomerName().trimmed(), "Lowly Traders");
    ASSERT_EQ(SeekDelivery("low07", QString()), 0);
    EXPECT_EQ(ReadContactAccount().trimmed(), "low07");
}

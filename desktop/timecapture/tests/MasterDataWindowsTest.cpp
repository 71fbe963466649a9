#include "desktop/timecapture/tests/CompanyDataFixture.h"
#include "desktop/timecapture/views/ufrmActivityCodes.h"
#include "desktop/timecapture/views/ufrmActivityRates.h"
#include "desktop/timecapture/views/ufrmAdminCodes.h"
#include "desktop/timecapture/views/ufrmCalendar.h"
#include "desktop/timecapture/views/ufrmEmpCommit.h"
#include "desktop/timecapture/views/ufrmEmployeeRate.h"
#include "desktop/timecapture/views/ufrmExpenseCode.h"
#include "desktop/timecapture/views/ufrmExpenseRates.h"
#include "desktop/timecapture/views/ufrmGLCodes.h"
#include "desktop/timecapture/views/ufrmOutHours.h"
#include "desktop/timecapture/views/ufrmRateCodes.h"
#include "desktop/timecapture/views/ufrmTaxCodes.h"
#include "desktop/timecapture/views/ufrmTermCode.h"
#include "desktop/timecapture/views/ufrmUsers.h"
#include "desktop/timecapture/views/ufrmWorkWeek.h"
#include "desktop/timecapture/views/ufrmaccProduct.h"
#include "platform/report/PreviewWidget.h"
#include "testing/TestPaths.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace desktop;

namespace {

int argc = 1;
char arg0[] = "desktop_timecapture_tests";
char* argv[] = {arg0, nullptr};

} // namespace

class MasterDataWindows : public CompanyData {
protected:
    void SetUp() override
    {
        qputenv("XDG_DATA_HOME", settings.path().toLocal8Bit()); // grid layout files
        if (!qApp)
            app = std::make_unique<QApplication>(argc, argv);
        CompanyData::SetUp();
    }

    // Types one row as a user would: the append button, the keys, then "&Save" (a choice posts at once).
    void typeRow(TMasterTableWindow& w, const QString& appendCaption, const QString& field, const QString& keys)
    {
        QTest::mouseClick(w.button(appendCaption), Qt::LeftButton);
        QWidget* editor = w.editor(field);
        ASSERT_NE(editor, nullptr) << field.toStdString();
        editor->setFocus();
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            QTest::keyClick(combo, Qt::Key_Down);
        else
            QTest::keyClicks(editor, keys);
        if (w.button("&Save"))
            QTest::mouseClick(w.button("&Save"), Qt::LeftButton);
    }

    void screenshot(QWidget& w, const QString& name)
    {
        const QString folder = QDir::currentPath() + "/screenshots";
        QDir().mkpath(folder);
        w.resize(1000, 560);
        w.show();
        QApplication::processEvents();
        EXPECT_TRUE(w.grab().save(folder + "/" + name + ".png"));
    }

    QTemporaryDir settings;
    std::unique_ptr<QApplication> app;
};

TEST_F(MasterDataWindows, EachListTakesARowFromTheKeyboard)
{
    run("INSERT INTO EXPENSECODE (EXPCODE, EXPDESCRIPTION) VALUES ('KM', 'Travel')");
    run("INSERT INTO ACTIVITY (ACTIVITYCODE, ACTDESCRIPTION) VALUES ('CONSULT', 'Consulting')");
    const struct {
        QString name;
        std::function<TMasterTableWindow*()> make;
        QString appendCaption, field, keys, query, expected;
    } cases[] = {
        {"RateCodes", [] { return new TfrmRateCodes; }, "&Append", "RATEID", "std", "SELECT RATEID FROM RATECODE", "STD"},
        {"AdminCodes", [] { return new TfrmAdminCodes; }, "&Append", "ADMINCODE", "lunch", "SELECT ADMINCODE FROM ADMINCODE", "LUNCH"},
        {"ExpenseCode", [] { return new TfrmExpenseCode; }, "&Append", "EXPCODE", "park", "SELECT EXPLINKTO FROM EXPENSECODE WHERE EXPCODE = 'PARK'", "1"},
        {"ActivityCodes", [] { return new TfrmActivityCodes; }, "&Append", "ACTIVITYCODE", "audit",
         "SELECT ACTLINKTO FROM ACTIVITY WHERE ACTIVITYCODE = 'AUDIT'", "1"},
        {"ExpenseRates", [] { return new TfrmExpenseRates; }, "&Append", "EXPCODE", "", "SELECT EXPCODE FROM EXPENSERATE", "KM"},
        {"ActivityRates", [] { return new TfrmActivityRates; }, "&Append", "ACTIVITYCODE", "", "SELECT ACTIVITYCODE FROM ACTIVITYRATE", "AUDIT"},
        {"TermCode", [] { return new TfrmTermCode; }, "&Append", "TERMDAYS", "30", "SELECT TERMDAYS FROM TERMCODES", "30"},
        {"accProduct", [] { return new Tfrmaccproduct; }, "&Add", "ITEMCODE", "I100", "SELECT ITEMCODE || ':' || INTERNAL FROM ACCPRODUCT", "I100:1"},
        {"GLCodes", [] { return new TfrmGLCodes; }, "&Append", "GLCODE", "4000", "SELECT GLCODE FROM ACCGLCODES", "4000"},
        {"TaxCodes", [] { return new TfrmTaxCodes; }, "&Append", "TAXCODE", "1", "SELECT TAXCODE FROM ACCTAXCODES", "1"},
        {"WorkWeek", [] { return new TfrmWorkWeek; }, "&Append", "DESCRIPTION", "Office", "SELECT DESCRIPTION || ':' || WORKHOURS FROM WORKWEEK",
         "Office:0.00"},
        {"Users", [] { return new TfrmUsers; }, "&Append", "EMPID", "e9", "SELECT EMPID || ':' || ENABLED FROM ZYNUSERS", "E9:1"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<TMasterTableWindow> w(c.make());
        typeRow(*w, c.appendCaption, c.field, c.keys);
        EXPECT_EQ(scalar(c.query), c.expected) << c.name.toStdString();
        screenshot(*w, c.name);
        w->close();
    }
    EXPECT_EQ(shown(), QStringList({"May be set one of the tax rates as a default tax code"})) << "closing the tax codes";
}

TEST_F(MasterDataWindows, LedgerColumnsAndRetrievalOnlyWithALedgerLink)
{
    for (int link : {0, 1}) {
        run(QString("UPDATE OR INSERT INTO SYSTEMOPT (ID, ACCOUNTSLINK) VALUES (1, %1) MATCHING (ID)").arg(link));
        Tfrmaccproduct items;
        TfrmGLCodes gl;
        EXPECT_EQ(items.button("Retrieve from Accounts...")->isVisibleTo(&items), link == 1);
        EXPECT_EQ(gl.button("Retrieve GL Codes...")->isVisibleTo(&gl), link == 1);
        EXPECT_EQ(items.editor("INTERNAL") != nullptr, link == 1);
        items.close();
        gl.close();
    }
}

TEST_F(MasterDataWindows, HolidaysOfALoadedYear)
{
    run("INSERT INTO CALENDAR (CALDATE, HOLIDAYINFO, YEARNO) VALUES ('2026-01-01', 'New Years Day', 2026)");
    TfrmCalendar w;
    w.askYear = [] { return std::optional<QString>("2027"); };
    for (QPushButton* b : w.findChildren<QPushButton*>())
        if (b->text() == "Create new Calendar...")
            QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CALENDAR WHERE YEARNO = 2027"), "14"); // Goodwill and Human Rights day fall on Sundays
    ASSERT_EQ(w.cbxYear->count(), 2);
    w.cbxYear->setCurrentText("2026");
    for (QPushButton* b : w.findChildren<QPushButton*>())
        if (b->text() == "Load holidays")
            QTest::mouseClick(b, Qt::LeftButton);
    typeRow(w, "&Append", "CALDATE", "2026-12-31");
    QTest::keyClicks(w.editor("HOLIDAYINFO"), "Year end");
    QTest::mouseClick(w.button("&Save"), Qt::LeftButton);
    EXPECT_EQ(column("SELECT YEARNO || ' ' || HOLIDAYINFO FROM CALENDAR WHERE CALDATE = '2026-12-31'"), QStringList({"2026 Year end"}));
    screenshot(w, "Calendar");
    w.close();
}

TEST_F(MasterDataWindows, EmployeeRatesOfTheChosenEmployee)
{
    run("INSERT INTO ZYNUSERS (ID, EMPID, FULLNAME, ENABLED) VALUES (4, 'ANN', 'Ann', 1)");
    run("INSERT INTO EXPENSECODE (EXPCODE, EXPDESCRIPTION) VALUES ('KM', 'Travel')");
    TfrmEmployeeRate w;
    EXPECT_FALSE(w.btnEnd->isEnabled());
    QTest::mouseClick(w.btnLoad, Qt::LeftButton);
    EXPECT_TRUE(w.btnEnd->isEnabled());
    EXPECT_FALSE(w.cbxEmployee->isEnabled());
    typeRow(w, "&Append", "RATEID", "");
    EXPECT_EQ(column("SELECT USERID || ':' || RATEID FROM EMPLOYEERATE"), QStringList({"4:KM"}));
    screenshot(w, "EmployeeRate");
    QTest::mouseClick(w.btnEnd, Qt::LeftButton);
    EXPECT_TRUE(w.cbxEmployee->isEnabled());
    w.close();
    EXPECT_TRUE(QFile::exists(settings.path() + "/ZYN Tolvan/ZYN719/EmployeeRates.grid"));
}

TEST_F(MasterDataWindows, CommitmentAndBandDialogs)
{
    TfrmEmpCommit commits;
    commits.SetUser(3);
    typeRow(*commits.commitments(), "&New", "YEARNO", "2026");
    EXPECT_EQ(scalar("SELECT USERID || ':' || YEARNO FROM EMPBILLCOMMIT"), "3:2026");
    screenshot(commits, "EmpCommit");

    run("INSERT INTO WORKWEEK (ID, DESCRIPTION) VALUES (8, 'Shifts')");
    TfrmOutHours bands;
    bands.SetWorkWeek(8);
    EXPECT_EQ(bands.lblTitle->text(), "Work week: Shifts");
    typeRow(*bands.bands(), "New", "DAYNO", "");
    EXPECT_EQ(scalar("SELECT WORKWEEK || ':' || DAYNO FROM WORKOUTHOURS"), "8:1");
    screenshot(bands, "OutHours");
}

TEST_F(MasterDataWindows, PrintListShowsTheListInThePreview)
{
    run("INSERT INTO SYSTEMOPT (ID, SHAREDREPORT) VALUES (1, '" + testing_support::SourceDir() + "/templates')");
    run("INSERT INTO RATECODE (RATEID, DESCRIPTION) VALUES ('STD', 'Standard')");
    TfrmRateCodes w;
    QTest::mouseClick(w.button("Print List"), Qt::LeftButton);
    EXPECT_TRUE(shown().isEmpty()) << shown().join('\n').toStdString();
    QList<platform::report::PreviewWidget*> previews;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* preview = qobject_cast<platform::report::PreviewWidget*>(top))
            previews << preview;
    ASSERT_EQ(previews.size(), 1);
    screenshot(*previews[0], "RateCodesPrint");
    previews[0]->close();
    delete previews[0];

    run("UPDATE SYSTEMOPT SET SHAREDREPORT = '/nonexistent'");
    QTest::mouseClick(w.button("Print List"), Qt::LeftButton);
    ASSERT_EQ(shown().size(), 1) << "a missing template is reported";
    w.close();
}

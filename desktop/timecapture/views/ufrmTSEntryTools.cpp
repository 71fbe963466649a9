// The timesheet window's phrase bar and tools: the parts of TfrmTSEntry that work on the current
// entry from beside its editors.
#include "desktop/timecapture/views/ufrmTSEntry.h"

#include "desktop/core/MasterData.h"
#include "desktop/core/frreportlib.h"
#include "desktop/core/views/MasterDataPrint.h"
#include "desktop/core/views/TypedEdit.h"
#include "desktop/timecapture/Phrases.h"
#include "desktop/timecapture/views/DailySummaryLink.h"
#include "desktop/timecapture/views/PhraseBar.h"
#include "desktop/timecapture/views/ufrmDefaultItem.h"
#include "maker/zynTaskDialog.h"
#include "platform/report/Dataset.h"

#include <QBoxLayout>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

namespace desktop {

namespace {

// Runs a tool's work; what it raises is shown, never passed on out of the button's handler.
template <class Work>
void shielded(Work&& work)
{
    try {
        work();
    } catch (const std::exception& e) {
        QGuiApplication::restoreOverrideCursor();
        ShowFailure(QString::fromUtf8(e.what()));
    }
}

} // namespace

void TfrmTSEntry::buildTools(QBoxLayout* root, QBoxLayout* middle)
{
    m_phraseBar = new PhraseBar(this);
    root->addWidget(m_phraseBar);
    connect(m_phraseBar, &PhraseBar::phraseClicked, this, [this](const QString& phrase) { PhraseButtonClick(phrase); });
    m_phraseBar->LoadQuickTextBar();

    // Two rows under the entry's buttons: the tools on the entry, then the reports.
    QHBoxLayout* tools = nullptr;
    auto row = [&] {
        tools = new QHBoxLayout;
        middle->addLayout(tools);
    };
    auto tool = [&](const QString& caption, const char* name, auto handler) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        tools->addWidget(b);
        connect(b, &QPushButton::clicked, this, [handler] { shielded(handler); });
        return b;
    };
    row();
    m_btnStart = tool(QStringLiteral("00:00:00"), "btnStart", [this] { StartStopTimer(); });
    m_btnStart->setToolTip(QStringLiteral("Start / Stop Timer"));
    m_clockTimer = new QTimer(this);
    m_clockTimer->setInterval(1000);
    connect(m_clockTimer, &QTimer::timeout, this, [this] { m_btnStart->setText(m_stopWatch.Caption()); });
    tool(QStringLiteral("Add Default entries for this date..."), "btnDefaultEntries", [this] { AddDefaultEntries(); });
    tool(QStringLiteral("Print Entries..."), "btnPrintEntries", [this] { PrintEntries(); });
    tools->addStretch();
    row();
    tool(QStringLiteral("My Time..."), "btnMyTime", [this] { MyTime(); });
    for (const bool todayOnly : {false, true}) {
        QPushButton* daily = tool(todayOnly ? QStringLiteral("Todays Activity...") : QStringLiteral("Daily Timesheet..."),
                                  todayOnly ? "btnTodaysActivity" : "btnDailyTimesheet", [this, todayOnly] { DailyTimesheet(todayOnly); });
        daily->setEnabled(static_cast<bool>(DailySummary()));
    }
    QPushButton* dashboard = tool(QStringLiteral("Employee dashboard..."), "btnDashboard", [this] {
        if (!EmployeeID.isEmpty() && EmployeeDashboard())
            EmployeeDashboard()(EmployeeID);
    });
    dashboard->setEnabled(static_cast<bool>(EmployeeDashboard()));
    if (!dashboard->isEnabled())
        dashboard->setToolTip(QStringLiteral("The employee dashboard is not available in this version yet"));
    tools->addStretch();
}

void TfrmTSEntry::PhraseButtonClick(const QString& phrase)
{
    QPlainTextEdit* memo = focusWidget() == m_notes ? m_notes : focusWidget() == m_workText ? m_workText : nullptr;
    if (!memo || m_entry.isEmpty())
        return;
    const bool wasEditing = m_editing;
    memo->setPlainText(AppendPhrase(memo->toPlainText(), phrase));
    memo->moveCursor(QTextCursor::End);
    m_entry.notes = m_notes->toPlainText();
    m_entry.workText = m_workText->toPlainText();
    m_editing = true;
    // An entry not written yet takes its notes with it when it is saved: a notes row of its own
    // would be left behind if the entry were cancelled.
    if (!m_entry.stored)
        return;
    try {
        WriteEntryNotes(m_entry.ID, m_entry.notes, m_entry.workText);
        m_editing = wasEditing;
    } catch (const std::exception&) {
        // Not written now: the entry stays in edit and its next save writes the notes with it.
    }
}

void TfrmTSEntry::StartStopTimer()
{
    if (!m_stopWatch.running()) {
        const QTime start = m_stopWatch.Start();
        m_clockTimer->start();
        if (!m_entry.isEmpty()) {
            m_entry.TIMESTART = start;
            m_start->setValue(start);
            m_editing = true;
        }
        return;
    }
    m_clockTimer->stop();
    const StopWatch::Result run = m_stopWatch.Stop();
    m_btnStart->setText(m_stopWatch.Caption());
    if (!m_entry.isEmpty()) {
        m_entry.TIMESTART = run.start;
        m_entry.TIMEEND = run.end;
        m_entry.HOURS = run.hours;
        m_start->setValue(run.start);
        m_end->setValue(run.end);
        m_hours->setValue(run.hours);
        m_editing = true;
    }
    if (run.cutAtMidnight)
        maker::ShowTaskMessage(QString(), kStopWatchCutAtMidnight, QString(), maker::cbOK, maker::tiInformation, maker::mrOK);
}

void TfrmTSEntry::AddDefaultEntries()
{
    if (m_account->text().trimmed().isEmpty() || m_entry.isEmpty())
        return;
    if (m_editing)
        SaveEntry(); // a refusal was shown; the entry as it stands gives the values
    if (!ConfirmDefaultEntries(m_entry))
        return;
    const bool haveItems = EnsureDefaultItems(m_entry.ACCOUNTNR.trimmed(), [this](const QString& account) {
        TfrmDefaultItem setUp(this);
        setUp.LoadAccount(account);
        setUp.exec();
    });
    if (!haveItems)
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    WriteDefaultEntries(m_entry, m_rules);
    QGuiApplication::restoreOverrideCursor();
    RefreshEntries();
}

void TfrmTSEntry::PrintEntries()
{
    if (EmployeeID.isEmpty())
        return; // no entries are open
    if (m_editing)
        SaveEntry();
    platform::report::MemoryTable entries, notes;
    ReadTimesheetEntries(EmployeeID, entries, notes);
    ShowMasterReport(this, QStringLiteral("Employee Timesheets"), QStringLiteral("employeets.fr3"), QStringLiteral("Employee Timesheets"),
                     {{QStringLiteral("dbTSEntry"), &entries}, {QStringLiteral("dbTSNotes"), &notes}});
}

void TfrmTSEntry::MyTime()
{
    if (EmployeeID.isEmpty())
        return;
    if (m_editing)
        SaveEntry();
    const auto [from, to] = BreakdownRange(m_entry.WORKDATE.isNull() ? QDate::currentDate() : m_entry.WORKDATE.value());
    platform::report::MemoryTable rows;
    ReadHoursBreakdown(EmployeeID, from, to, rows);
    // The name goes in as a text value, so that a quote in it (O'Brien) is printed as it stands.
    ShowMasterReport(this, QStringLiteral("Employee Breakdown"), QStringLiteral("hrsbreakdown.fr3"), QStringLiteral("Employee Hours Break Down"),
                     {{QStringLiteral("dbHrsBreakDown"), &rows}}, {{QStringLiteral("Employee"), QuotedReportText(BreakdownEmployee(EmployeeID))}});
}

void TfrmTSEntry::DailyTimesheet(bool todayOnly)
{
    if (EmployeeID.isEmpty() || !DailySummary())
        return;
    if (m_editing)
        SaveEntry();
    DailySummary()(this, EmployeeID, todayOnly);
}

} // namespace desktop

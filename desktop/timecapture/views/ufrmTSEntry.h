#pragma once
// The timesheet window: the day list of the employee's unbilled entries on the left, the current
// entry's editors beside it. Its rules are in TSEntry and the posting pipeline.
#include "desktop/timecapture/TSEntry.h"
#include "desktop/timecapture/TimesheetTools.h"

#include "platform/ui/ChildForm.h"

#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTimer;
class QSplitter;
class QBoxLayout;

namespace platform::ui {
class DataGrid;
}

namespace desktop {

class PhraseBar;
class TypedEdit;

class TfrmTSEntry : public platform::ui::ChildForm {
public:
    explicit TfrmTSEntry(QWidget* parent = nullptr);

    QString EmployeeID;
    QString EmployeeName;

    // On: a double-click on the employee picture switches the employee (with a hint saying so).
    void SetEmployeeSwitch(bool on);
    void FormShow();
    void FormPaint();
    // A window opened for a log-in without an employee takes the log-in's employee once one is set
    // up (the main window calls it when it brings the open window to the front): its entries load
    // and a new entry is offered, as when the window opens.
    void TakeLoginEmployee();

    void AddNewEntry();    // "&Add new entry"
    bool SaveEntry();      // "&Save Entry"; false when refused or failed (after its message)
    void CancelEntry();    // "&Cancel Entry"
    void DeleteEntry();    // "Delete Entry..."
    void RefreshEntries(); // "Refresh"
    void ResetGrid();      // "Reset Grid"
    void CopyEntry();      // "Copy entry...": the copy dialog for the current entry
    // The finder in employee mode; a chosen employee's entries replace the shown ones.
    void SwitchEmployee();

    // ---- the phrase bar and the tools (ufrmTSEntryTools.cpp)
    // Adds the phrase to the notes editor that has the focus and writes the notes at once.
    void PhraseButtonClick(const QString& phrase);
    PhraseBar* phraseBar() const { return m_phraseBar; }
    void StartStopTimer();               // the stop-watch button
    void AddDefaultEntries();            // "Add Default entries for this date..."
    void PrintEntries();                 // "Print Entries..."
    void MyTime();                       // "My Time..."
    void DailyTimesheet(bool todayOnly); // "Daily Timesheet...", "Todays Activity..."
    StopWatch& stopWatch() { return m_stopWatch; }

    TSEntry& rules() { return m_rules; }
    const EntryRecord& current() const { return m_entry; }
    platform::ui::DataGrid* dayList() const { return m_dayList; }

protected:
    TfrmTSEntry(QWidget* parent, const QString& name, const QString& caption, bool storesPanel, bool showsBilled);
    void keyPressEvent(QKeyEvent* event) override;
    bool EnterMovesFocus() const override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSize fullSize(const QWidget* frame) const;
    void build(bool showsBilled);
    void buildLookups(QFormLayout* form);
    void buildFlags(QBoxLayout* flags, bool showsBilled);
    void showEmployee();
    // The log-in's employee for a window that has none yet; false while there is still none.
    bool takeLoginEmployee();
    void showEntry(const EntryRecord& e);
    void collect();
    void showBillType(const EntryRecord& e);
    void loadDayList(qint64 select);
    void chooseRow(qint64 id);
    void fillRateCodes();
    void fillProjects();
    void fillStages();
    void fillTaxCodes();
    bool accountLeft();
    void enterEditor(QObject* editor);
    void leaveEditor(QObject* editor);
    bool leaveFocusedEditor();
    void afterRuleSave();
    void buildTools(QBoxLayout* root, QBoxLayout* middle);

    TSEntry m_rules;
    EntryRecord m_entry;
    bool m_storesPanel;
    bool m_editing = false;
    bool m_shown = false;
    bool m_employeeSwitch = true;
    bool m_loadingDayList = false;
    bool m_closing = false; // the close was accepted: leaving the editors runs no rule any more
    int m_previousRateType = -1;
    TDateTime m_startOnEntering = 0;
    TDateTime m_endOnEntering = 0;
    QString m_codeOnEntering;
    QLabel* m_lblId = nullptr;
    QLabel* m_lblName = nullptr;
    QLabel* m_employeePicture = nullptr;
    QWidget* m_panel = nullptr;
    QSplitter* m_splitter = nullptr; // none in the simple variant
    QScrollArea* m_entryScroll = nullptr;
    platform::ui::DataGrid* m_dayList = nullptr;
    QLineEdit* m_billNo = nullptr;
    QLineEdit* m_extRef = nullptr;
    QLineEdit* m_account = nullptr;
    QLabel* m_customerName = nullptr;
    QLabel* m_blocked = nullptr;
    TypedEdit* m_workDate = nullptr;
    QComboBox* m_project = nullptr;
    QComboBox* m_stage = nullptr;
    TypedEdit* m_start = nullptr;
    TypedEdit* m_end = nullptr;
    QComboBox* m_billType = nullptr;
    QLineEdit* m_jobNo = nullptr;
    QLineEdit* m_brief = nullptr;
    QComboBox* m_rateType = nullptr;
    QComboBox* m_rateCode = nullptr;
    TypedEdit* m_rate = nullptr;
    QLineEdit* m_total = nullptr;
    QComboBox* m_taxCode = nullptr;
    TypedEdit* m_hours = nullptr;
    TypedEdit* m_hoursNoCharge = nullptr;
    TypedEdit* m_qty = nullptr;
    TypedEdit* m_termsPayment = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    QPlainTextEdit* m_workText = nullptr;
    QCheckBox* m_readyToBill = nullptr;
    QCheckBox* m_minCharge = nullptr;
    QCheckBox* m_billSep = nullptr;
    QCheckBox* m_otRate = nullptr;
    QCheckBox* m_billed = nullptr; // the admin variant's
    // Each flag box with the column it shows and sets.
    using FlagColumn = Nullable<bool> BillingEntry::*;
    std::vector<std::pair<QCheckBox*, FlagColumn>> m_flags;
    QLabel* m_adminWarning = nullptr;
    QLabel* m_splitNotice = nullptr;
    PhraseBar* m_phraseBar = nullptr;
    StopWatch m_stopWatch;
    QTimer* m_clockTimer = nullptr;
    QPushButton* m_btnStart = nullptr;
};

// The billing side's variant: shows the entry's billed flag.
class TfrmAdminTSentry : public TfrmTSEntry {
public:
    explicit TfrmAdminTSentry(QWidget* parent = nullptr);
};

// The simple variant: a frame of fixed size, sized to its contents on opening; no stored panel width.
class TfrmTSEntry1 : public TfrmTSEntry {
public:
    explicit TfrmTSEntry1(QWidget* parent = nullptr);
};

} // namespace desktop

#pragma once
// The timesheet window: the day list of the employee's unbilled entries on the left, the current
// entry's editors beside it. Its rules are in TSEntry and the posting pipeline.
#include "desktop/timecapture/TSEntry.h"

#include <QWidget>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTimeEdit;

namespace desktop {

class TfrmTSEntry : public QWidget {
public:
    explicit TfrmTSEntry(QWidget* parent = nullptr);

    QString EmployeeID;
    QString EmployeeName;

    void SetEmployeeSwitch(bool on);
    void FormShow();
    void FormPaint();

    void AddNewEntry();   // "&Add new entry"
    void SaveEntry();     // "&Save Entry"
    void CancelEntry();   // "&Cancel Entry"
    void DeleteEntry();   // "Delete Entry..."
    void RefreshEntries(); // "Refresh"

    TSEntry& rules() { return m_rules; }
    const EntryRecord& current() const { return m_entry; }
    QTableWidget* dayList() const { return m_dayList; }

protected:
    TfrmTSEntry(QWidget* parent, const QString& name, const QString& caption, bool storesPanel);
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    void showEntry(const EntryRecord& e);
    void collect();
    void loadDayList(qint64 select);
    void chooseRow(int row);
    void fillRateCodes();
    void accountLeft();

    TSEntry m_rules;
    EntryRecord m_entry;
    bool m_storesPanel;
    bool m_editing = false;
    QLabel* m_lblId = nullptr;
    QLabel* m_lblName = nullptr;
    QWidget* m_panel = nullptr;
    QTableWidget* m_dayList = nullptr;
    QLineEdit* m_billNo = nullptr;
    QLineEdit* m_extRef = nullptr;
    QLineEdit* m_account = nullptr;
    QLabel* m_customerName = nullptr;
    QLabel* m_blocked = nullptr;
    QDateEdit* m_workDate = nullptr;
    QTimeEdit* m_start = nullptr;
    QTimeEdit* m_end = nullptr;
    QComboBox* m_billType = nullptr;
    QLineEdit* m_jobNo = nullptr;
    QLineEdit* m_brief = nullptr;
    QComboBox* m_rateType = nullptr;
    QComboBox* m_rateCode = nullptr;
    QLineEdit* m_rate = nullptr;
    QLineEdit* m_total = nullptr;
    QLineEdit* m_hours = nullptr;
    QLineEdit* m_hoursNoCharge = nullptr;
    QLineEdit* m_qty = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    QPlainTextEdit* m_workText = nullptr;
    QLabel* m_adminWarning = nullptr;
};

// The billing side's variant: shows the entry's billed flag.
class TfrmAdminTSentry : public TfrmTSEntry {
public:
    explicit TfrmAdminTSentry(QWidget* parent = nullptr);
};

// The simple variant: fixed size, no stored panel width.
class TfrmTSEntry1 : public TfrmTSEntry {
public:
    explicit TfrmTSEntry1(QWidget* parent = nullptr);
};

} // namespace desktop

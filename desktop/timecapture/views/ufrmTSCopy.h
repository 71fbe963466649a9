#pragma once
// "Copy Timesheet Entry": a new entry made from the timesheet window's current one, for the same or
// another employee, on another date or at other times. The copy is saved through the window's rules.
#include "desktop/timecapture/TSCopy.h"

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace desktop {

class TypedEdit;

class TfrmTSCopy : public QDialog {
    Q_OBJECT
public:
    // window: the rules of the timesheet window the copy goes into.
    explicit TfrmTSCopy(TSEntry& window, QWidget* parent = nullptr);
    ~TfrmTSCopy() override;

    // Reads the entry and fills the editors from it.
    void LoadEntry(qint64 id);
    void CopyTimesheet(); // "Copy Timesheet..."
    void FindEmployee();  // the employee editor's button (and F5)

    QLineEdit* edtEmployee;
    QToolButton* btnFindEmployee;
    QLineEdit* edtBillNo;
    TypedEdit* edtWorkDate;
    TypedEdit* edtStart;
    TypedEdit* edtEnd;
    QPlainTextEdit* memNotes;
    QPushButton* btnCopy;
    QPushButton* btnCancel;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showValues();

    TSEntry& m_window;
    TSCopy m_copy;
};

} // namespace desktop

#pragma once
#include <QDialog>

namespace desktop {

class TMasterTableWindow;
class TEmpCommitList;

// "Employee Commitments": the billable hours one employee is committed to per month.
class TfrmEmpCommit : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEmpCommit(QWidget* parent = nullptr);

    void SetUser(qint64 userKey);
    TMasterTableWindow* commitments() const { return m_list; }

    void done(int result) override; // posts a pending row first

private:
    TEmpCommitList& list();
    TMasterTableWindow* m_list = nullptr;
};

} // namespace desktop

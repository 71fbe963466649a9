#pragma once
#include "desktop/billing/EntryClearing.h"

#include "platform/ui/ChildForm.h"

class QDateEdit;
class QPushButton;

namespace desktop {

// "Clear Admin entries": marks billed the admin time of a date range that belongs to no customer,
// over EntryClearing. A child window of the main window; Esc closes it, Enter moves to the next control.
class TfrmClearAdmin : public platform::ui::ChildForm {
    Q_OBJECT
public:
    explicit TfrmClearAdmin(QWidget* parent);

    QDateEdit* edtDateStart;
    QDateEdit* edtDateEnd;
    QPushButton* btnStart;
    QPushButton* btnClose;

    void btnStartClick();

protected:

private:
    void clear();

    EntryClearing m_clearing;
};

} // namespace desktop

#pragma once
#include "desktop/timecapture/DefaultBillItems.h"

#include <QDialog>

namespace platform::ui {
class DataGrid;
}

namespace desktop {

class FieldEditors;

// "Set up Customer Rate Defaults": proposes a customer rate for every code the customer has none
// for; the ticked ones are kept by "Confirm entries...".
class TfrmDefaultItem : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDefaultItem(QWidget* parent = nullptr);
    void LoadAccount(const QString& account);
    DefaultBillItems& Data() { return m_items; }

    platform::ui::DataGrid* grid = nullptr;
    FieldEditors* editors = nullptr;

protected:
    void done(int result) override;

private:
    void refresh();
    DefaultBillItems m_items;
    bool m_ending = false;
};

} // namespace desktop

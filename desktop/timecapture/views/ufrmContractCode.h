#pragma once
#include <QDialog>

namespace platform::ui {
class DataGrid;
}

namespace desktop {

class CustomerContracts;
class FieldEditors;

// "Linked Activity codes to contract rate": the activity codes of the focused contract of the open
// customer window.
class TfrmContractCode : public QDialog {
    Q_OBJECT
public:
    TfrmContractCode(CustomerContracts& contracts, QWidget* parent = nullptr);

    platform::ui::DataGrid* grid = nullptr;
    FieldEditors* editors = nullptr;

private:
    void refresh();
    CustomerContracts& m_contracts;
};

} // namespace desktop

#pragma once
#include "desktop/core/views/MasterTableWindow.h"

class QComboBox;
class QPushButton;

namespace desktop {

class TEmployeeRateList;

// "Employee Rates": choose an employee, load his rates, edit them, end the update.
class TfrmEmployeeRate : public TMasterTableWindow {
    Q_OBJECT
public:
    explicit TfrmEmployeeRate(QWidget* parent = nullptr);

    ChoiceBox* cbxEmployee = nullptr; // "Select employee: ", read again when its list opens
    QPushButton* btnLoad = nullptr;   // "Load Rates"
    QPushButton* btnEnd = nullptr;    // "End Update"

    void btnLoadClick();
    void btnEndClick();
    void BuildCodeList();

private:
    TEmployeeRateList& list();
    void fillEmployees();
    void setChoosing(bool choosing);
};

} // namespace desktop

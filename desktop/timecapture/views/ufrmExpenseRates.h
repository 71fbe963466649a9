#pragma once
#include "desktop/core/views/MasterTableWindow.h"

namespace desktop {

// "Expense Rates": the rate of each expense code per rate group.
class TfrmExpenseRates : public TMasterTableWindow {
    Q_OBJECT
public:
    explicit TfrmExpenseRates(QWidget* parent = nullptr);
};

} // namespace desktop

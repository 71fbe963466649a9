#pragma once
#include "desktop/core/views/MasterTableWindow.h"

namespace desktop {

// "Expense Codes": expense codes with their ledger link and tax code.
class TfrmExpenseCode : public TMasterTableWindow {
    Q_OBJECT
public:
    explicit TfrmExpenseCode(QWidget* parent = nullptr);
};

} // namespace desktop

#pragma once
#include "desktop/core/views/MasterTableWindow.h"

namespace desktop {

// The pick lists the code and rate windows share.
Choices LinkTypeChoices();                             // 1 "Item code", 2 "GL Code"
Choices ValidTaxCodeChoices();                         // tax codes valid today
Choices ActivityCodeChoices();                         // activity codes not blocked, shown by description
Choices ExpenseCodeChoices();                          // expense codes not blocked
Choices RateGroupChoices();                            // rate groups not blocked, shown by description
// The link codes of the focused row's link type (item codes for 1, GL codes otherwise).
std::function<Choices()> LinkCodeChoices(TMasterTableWindow* window, const QString& linkToField);

} // namespace desktop

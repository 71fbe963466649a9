#pragma once
#include "desktop/core/MasterData.h"
#include "desktop/core/MasterTable.h"

namespace desktop {

// The activity, expense, admin and rate-group codes and the rates per rate group.
MasterTableSpec RateCodesSpec();
MasterTableSpec AdminCodesSpec();
MasterTableSpec ExpenseCodesSpec();
MasterTableSpec ActivityCodesSpec();
MasterTableSpec ExpenseRatesSpec();
MasterTableSpec ActivityRatesSpec();

// The link codes a code row offers: item codes (link type 1) or GL codes, not blocked, as CODE
// and TITLE ordered by code.
QString LinkCodeListSQL(int linkTo);
// The description of a linked code: the GL code's when the link type is not 1, else the item's;
// empty when there is no such code.
QString LinkCodeDescription(int linkTo, const QString& code);
// The tax codes valid on :TODAY (TAXCODE, TAXDESCR, TAXRATE).
QString ValidTaxCodesSQL();
// The rate types of customer, default-item and employee rates: 1 "Activity", 2 "Expense".
PickList RateTypeChoices();
// Look-ups of the rate windows: non-blocked activity codes, expense codes and rate groups, and
// every term code with its title (ID, TERMTITLE) ordered by days and percent.
QString ActivityCodeListSQL();
QString ExpenseCodeListSQL();
QString RateGroupListSQL();
QString TermListSQL();

} // namespace desktop

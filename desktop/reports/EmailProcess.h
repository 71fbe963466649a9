#pragma once
#include "desktop/core/MasterData.h"
#include "desktop/core/MasterTable.h"

#include <QString>

namespace desktop {

// "Email Time Sheet Processing": which field texts of an e-mailed timesheet form go to which column
// of the staging table EMAILTS (EMAILPROCESS). Only the mapping is kept; nothing reads it yet.

inline const QString kEmailProcessExplanation = QStringLiteral(
    "Define the settings to process emails received containing Time sheet entries. Indicate the email form field name and the "
    "field the information should be posted to in the Time Sheet email entry table.");

// The targets a field text may go to: "*notes", "*emailtxt", then the columns of EMAILTS in name
// order without ID and TSID.
PickList EmailProcessTargets();

// The list, by EMAILTXT; a new row is included; a post the database refuses is shown and the row
// stays in edit.
MasterTableSpec EmailProcessSpec();

} // namespace desktop

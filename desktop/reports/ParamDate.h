#pragma once
#include <QString>
#include <QVariant>
#include <vector>

namespace desktop {

// The rules of the "Parameter date options" dialog: which parameters of a select statement are
// dates, the choices of "Value to set at runtime", and the select text with the chosen date macros
// in place of the parameters, so that a scheduled report covers the period of the day it runs.

// A parameter of a select statement with its current value; `dateType` when its SQL type is a
// date, a time or a timestamp.
struct StatementParam {
    QString name;
    QVariant value;
    bool dateType = false;
};

// One row of the dialog.
struct ParamDateRow {
    QString name;         // proper case ("Datestart")
    QString currentValue; // as text
    int choice = 1;       // 1 "Leave date as entered", 2 .. 7 a date macro
};

struct ParamDateChoice {
    int value;
    QString description; // "?Week Start"
    QString replacement; // "?WeekStart"; empty for "Leave date as entered"
};
const std::vector<ParamDateChoice>& ParamDateChoices();

// A date parameter: of a date type, or named with "DATE" in it (in any case).
bool IsDateParameter(const StatementParam& param);
bool HasDateParameters(const std::vector<StatementParam>& params);
// The user reports' date step goes by the parameters' types alone: a text parameter such as
// UPDATEDBY is no date.
bool HasDateTypedParameters(const std::vector<StatementParam>& params);
// The dialog's rows: the date parameters in order, every one on choice 1.
std::vector<ParamDateRow> ParamDateRows(const std::vector<StatementParam>& params);

// The select text with every ":NAME" of a row whose choice is a macro replaced by that macro,
// names matched without regard to case. Only whole names are replaced: ":DATE" leaves ":DATEEND".
QString ApplyParamDateChoices(const QString& sql, const std::vector<ParamDateRow>& rows);

} // namespace desktop

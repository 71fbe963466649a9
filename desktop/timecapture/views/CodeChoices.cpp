/*
 * Builds the code and description pairs offered by pick lists, either as a fixed pair list or by
 * wrapping a shared list query in a SELECT that names the two columns needed. The queries run on
 * each call, so a list reflects the tables at that moment.
 */
#include "desktop/timecapture/views/CodeChoices.h"

#include "desktop/timecapture/CodesAndRates.h"

#include <QDate>

namespace desktop {

Choices LinkTypeChoices()
{
    return {{1, QStringLiteral("Item code")}, {2, QStringLiteral("GL Code")}};
}

Choices ValidTaxCodeChoices()
{
    return ReadChoices(QStringLiteral("SELECT TAXCODE, TAXDESCR FROM (%1)").arg(ValidTaxCodesSQL()),
                       {{QStringLiteral("TODAY"), QDate::currentDate()}});
}

Choices ActivityCodeChoices()
{
    return ReadChoices(QStringLiteral("SELECT CODE, DESCRIPTION FROM (%1)").arg(ActivityCodeListSQL()));
}

Choices ExpenseCodeChoices()
{
    return ReadChoices(QStringLiteral("SELECT CODE, DESCRIPTION FROM (%1)").arg(ExpenseCodeListSQL()));
}

Choices RateGroupChoices()
{
    return ReadChoices(QStringLiteral("SELECT CODE, DESCRIPTION FROM (%1)").arg(RateGroupListSQL()));
}

std::function<Choices()> LinkCodeChoices(TMasterTableWindow* window, const QString& linkToField)
{
    // The window is captured as a bare pointer, so it must outlive the returned function; the
    // field name is copied. The row is looked at when the function is called, not when it is made.
    return [window, linkToField] {
        const auto& d = window->table().data();
        const int linkTo = d.Active() ? d.FieldByName(linkToField).AsInteger() : 1;
        return ReadChoices(QStringLiteral("SELECT CODE, TITLE FROM (%1)").arg(LinkCodeListSQL(linkTo == 1 ? 1 : 2)));
    };
}

} // namespace desktop

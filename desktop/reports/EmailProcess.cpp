/*
 * Supplies the target choices and the table description for mapping the fields of e-mailed forms.
 * The columns are read from the database's own catalogue, so one added to EMAILTS turns up in the
 * choice list without a change here.
 */
#include "desktop/reports/EmailProcess.h"

#include "desktop/core/ufbData.h"

#include "platform/firebird/Query.h"

namespace desktop {

PickList EmailProcessTargets()
{
    PickList targets{{QStringLiteral("*notes"), QStringLiteral("*notes")}, {QStringLiteral("*emailtxt"), QStringLiteral("*emailtxt")}};
    CoreReads().Rows(QStringLiteral("SELECT RDB$FIELD_NAME, RDB$RELATION_NAME FROM RDB$RELATION_FIELDS "
                                    "WHERE RDB$RELATION_NAME = 'EMAILTS' ORDER BY RDB$FIELD_NAME"),
                     {}, [&targets](const platform::firebird::Query& q) {
                         // The catalogue's names are blank-padded to a fixed length; untrimmed, ID
                         // and TSID would not match the comparison below and the padding would end
                         // up in the stored choice.
                         const QString name = q.Fields(0).AsString().trimmed();
                         if (name != u"ID" && name != u"TSID")
                             targets.append({name, name});
                     });
    return targets;
}

MasterTableSpec EmailProcessSpec()
{
    return {
        .selectSQL = QStringLiteral("SELECT * FROM EMAILPROCESS ORDER BY EMAILTXT"),
        .tableName = QStringLiteral("EMAILPROCESS"),
        .keyField = QStringLiteral("ID"), // given by the database as the row is stored
        .newRow = [](platform::firebird::Dataset& row) { row.SetField(QStringLiteral("INCLUDE"), 1); },
        .deleteQuestion = QStringLiteral("Delete the selected entry. Are you sure"),
    };
}

} // namespace desktop

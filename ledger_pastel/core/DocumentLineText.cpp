/*
 * Splits a bar-separated text into the fields of a document line and joins them back in the same
 * order. Parsing tolerates missing or unreadable fields, while composing throws on text that would
 * upset the split.
 */
#include "ledger_pastel/core/DocumentLineText.h"

#include "ledger_pastel/core/PastelCommon.h"

#include "maker/EZYNError.h"
#include "maker/RegionalSettings.h"

namespace pastel {

namespace {

const QChar Separator = QLatin1Char('|');

// An unreadable field leaves `value` untouched, which is how the defaults of DocumentLineFields
// survive.
void ReadInteger(const QString& field, int& value)
{
    bool ok = false;
    const int read = TrimPastel(field).toInt(&ok);
    if (ok)
        value = read;
}

void ReadDecimal(const QString& field, double& value)
{
    if (const auto read = maker::TextToFloat(TrimPastel(field)))
        value = *read;
}

void RefuseSeparator(const QString& text, const char* field)
{
    if (text.contains(Separator))
        throw maker::EZYNError(QStringLiteral("The %1 of a Pastel document line cannot contain \"|\": %2")
                                   .arg(QLatin1String(field), text));
}

} // namespace

DocumentLineFields ParseDocumentLine(const QString& text)
{
    QString rest = TrimPastel(text);
    QString fields[6];
    for (QString& field : fields) {
        const qsizetype at = rest.indexOf(Separator);
        if (at >= 0) {
            field = rest.left(at);
            rest = rest.mid(at + 1);
        } else {
            // `rest` is not shortened here, so the last field repeats: "A|4|2" gives a quantity,
            // unit amount and tax code of 2 and the description "2".
            field = TrimPastel(rest);
        }
    }
    DocumentLineFields line;
    line.code = fields[0];
    ReadInteger(fields[1], line.lineType);
    ReadDecimal(fields[2], line.quantity);
    ReadDecimal(fields[3], line.unitAmount);
    ReadInteger(fields[4], line.taxCode);
    line.description = TrimPastel(fields[5]);
    return line;
}

QString ComposeDocumentLine(const DocumentLineFields& fields)
{
    RefuseSeparator(fields.code, "code");
    RefuseSeparator(fields.description, "description");
    // The unit amount is written with 2 decimals, so a finer price does not survive composing and
    // parsing.
    return QStringList{fields.code,
                       QString::number(fields.lineType),
                       maker::FloatToText(fields.quantity),
                       maker::FixedToText(fields.unitAmount, 2),
                       QString::number(fields.taxCode),
                       fields.description}
        .join(Separator);
}

} // namespace pastel

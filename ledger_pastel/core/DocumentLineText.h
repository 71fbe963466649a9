#pragma once
// The text of one document line as the billing side hands it to the Pastel server: six fields
// separated by "|" (code, line type, quantity, unit amount, tax code, description), numbers in
// the workstation's decimal notation (maker/RegionalSettings.h).
#include <QString>

namespace pastel {

struct DocumentLineFields {
    QString code;         // as cut: blanks before its separator stay
    int lineType = 4;     // 6 account line, 7 comment line, 4 inventory line
    double quantity = 0;
    double unitAmount = 0; // exclusive of tax, home currency
    int taxCode = 0;
    QString description;
};

// A field that is missing takes the last field present; a number that does not read keeps its
// default (line type 4, 0 for the others); fields after the sixth are ignored.
DocumentLineFields ParseDocumentLine(const QString& text);

// The text of a line. Raises maker::EZYNError naming the field when the code or the description
// holds a "|", which the format cannot carry.
QString ComposeDocumentLine(const DocumentLineFields& fields);

} // namespace pastel

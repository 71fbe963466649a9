#pragma once
// The form localizer's texts: the error of its units and the encoding of values in a language
// source. A value is a text in double quotes (a quote inside doubled) in which every character below
// 32 stands outside the quotes as "#" and its decimal code: "Line one"#13#10"Line two". A list
// (string lists, items) is one comma-separated list of such values.
#include "maker/EZYNError.h"

#include <QStringList>

namespace maker {

class EQLocalError : public EZYNError {
public:
    using EZYNError::EZYNError;
};

QString EncodeLocalValue(const QString& value);
// The text of an encoded value; a text that is not one (a hand-written plain value) as it stands.
QString DecodeLocalValue(const QString& encoded);
QString EncodeLocalList(const QStringList& values);
QStringList DecodeLocalList(const QString& encoded);

} // namespace maker

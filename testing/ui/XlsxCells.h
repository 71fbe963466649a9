#pragma once
// Reads back what a test wrote into a workbook: the cells of its first sheet.
#include <QProcess>
#include <QStringList>
#include <QXmlStreamReader>

namespace testing_support {

// The cells of the first sheet of an .xlsx file as "A1=value" in sheet order: texts (shared or
// inline) as they stand, numbers as the file holds them. Uses the unzip tool.
inline QStringList XlsxCells(const QString& file)
{
    const auto part = [&file](const QString& name) {
        QProcess unzip;
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), file, name});
        unzip.waitForFinished();
        return unzip.readAllStandardOutput();
    };
    QStringList shared;
    QXmlStreamReader strings(part(QStringLiteral("xl/sharedStrings.xml")));
    while (!strings.atEnd())
        if (strings.readNext() == QXmlStreamReader::StartElement && strings.name() == QLatin1String("t"))
            shared << strings.readElementText();
    QStringList cells;
    QXmlStreamReader sheet(part(QStringLiteral("xl/worksheets/sheet1.xml")));
    QString ref, type;
    while (!sheet.atEnd()) {
        sheet.readNext();
        if (!sheet.isStartElement())
            continue;
        if (sheet.name() == QLatin1String("c")) {
            ref = sheet.attributes().value(QStringLiteral("r")).toString();
            type = sheet.attributes().value(QStringLiteral("t")).toString();
        } else if (sheet.name() == QLatin1String("v") || sheet.name() == QLatin1String("t")) {
            const QString v = sheet.readElementText();
            cells << ref + QLatin1Char('=') + (type == QLatin1String("s") ? shared.value(v.toInt()) : v);
        }
    }
    return cells;
}

} // namespace testing_support

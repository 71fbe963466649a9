/*
 * Holds the finished pages of a report with shared tables of styles and images, and turns them
 * into XML and back. Items carry only indexes: AddStyle and AddImage hand these out while pages
 * are built, and the same positions serve as references in the saved file. SaveToStream therefore
 * writes styles and images ahead of the pages, and LoadFromStream checks each item's indexes
 * against what it has read so far. The file and text variants only supply a device and leave the
 * format to these two. Loading fills a separate object and replaces the current one at the very
 * end, so a failed load leaves the report as it was.
 */
#include "platform/report/PreparedReport.h"

#include "platform/report/ReportError.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>

namespace platform::report {

namespace {

// Gives the sides as a comma-separated list, for example "left,bottom", or an empty string for no
// frame. LoadFromStream searches the text for each side's word, so these four words are part of
// the file format; ItemStyle::Key uses them too.
QString FrameText(const FrameLines& f)
{
    QStringList sides;
    if (f.left) sides << QStringLiteral("left");
    if (f.top) sides << QStringLiteral("top");
    if (f.right) sides << QStringLiteral("right");
    if (f.bottom) sides << QStringLiteral("bottom");
    return sides.join(QLatin1Char(','));
}

QString Num(double v)
{
    return QString::number(v, 'g', 10);
}

// These letters are the element names of items in the file. A new kind needs a letter here and a
// matching branch in LoadFromStream, which rejects names it does not know.
QString KindName(PreparedItem::Kind kind)
{
    switch (kind) {
    case PreparedItem::Kind::Text: return QStringLiteral("t");
    case PreparedItem::Kind::Line: return QStringLiteral("l");
    case PreparedItem::Kind::Rect: return QStringLiteral("r");
    case PreparedItem::Kind::Image: return QStringLiteral("i");
    }
    return {};
}

// Stores the value behind a text in attribute "n" for numbers or "d" for dates. Other types write
// no attribute, so the item comes back with an invalid QVariant and only its text. Has to run
// straight after the item's start element, before any characters, because attributes cannot follow
// content.
void WriteValue(QXmlStreamWriter& w, const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // Seventeen significant digits are enough for a double to be read back exactly; Num's ten
        // would lose digits. A whole double such as 5.0 is written as "5" and is therefore loaded
        // as an integer.
        w.writeAttribute(QStringLiteral("n"), QString::number(value.toDouble(), 'g', 17));
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        w.writeAttribute(QStringLiteral("n"), value.toString());
        break;
    case QMetaType::QDate:
        // Exactly ten characters, as in "2024-03-05". The loader tells a date from a date with
        // time by this length.
        w.writeAttribute(QStringLiteral("d"), value.toDate().toString(Qt::ISODate));
        break;
    case QMetaType::QDateTime:
        w.writeAttribute(QStringLiteral("d"), value.toDateTime().toString(Qt::ISODate));
        break;
    default:
        break;
    }
}

} // namespace

// Joins everything that tells styles apart into one string, which AddStyle looks up. A field added
// to ItemStyle has to be added here as well, or styles differing only in that field would share
// one index. An invalid fill, meaning none, gives an empty part and so stays distinct from any
// real colour.
QString ItemStyle::Key() const
{
    return font.toString() + QLatin1Char('|') + color.name(QColor::HexArgb) + QLatin1Char('|') +
           (fill.isValid() ? fill.name(QColor::HexArgb) : QString()) + QLatin1Char('|') +
           QString::number(int(align)) + QLatin1Char('|') + QString::number(wordWrap) + QString::number(html) +
           QLatin1Char('|') + FrameText(frame) + QLatin1Char('|') + Num(frame.width) + frame.color.name() +
           QLatin1Char('|') + Num(lineWidth) + QLatin1Char('|') + QString::number(int(format.kind)) + format.pattern;
}

// The index maps go together with the lists; a key left behind would make AddStyle or AddImage
// return a position that no longer exists.
void PreparedReport::Clear()
{
    m_pages.clear();
    m_styles.clear();
    m_styleIndex.clear();
    m_images.clear();
    m_imageIndex.clear();
}

// Returns the position of an equal style if there is one, and appends otherwise: the first style
// gets 0, the same style again gets 0, a different one gets 1. Styles are only appended until
// Clear or a load, so indexes already stored in items keep their meaning.
int PreparedReport::AddStyle(const ItemStyle& style)
{
    const QString key = style.Key();
    const auto it = m_styleIndex.constFind(key);
    if (it != m_styleIndex.constEnd())
        return *it;
    m_styles.push_back(style);
    const int index = static_cast<int>(m_styles.size()) - 1;
    m_styleIndex.insert(key, index);
    return index;
}

// Only the key decides whether an image is already known; the pixels are not compared. A second
// image under a used key is dropped and the first one's index returned, so callers need a distinct
// key for each distinct picture.
int PreparedReport::AddImage(const QImage& image, const QString& key)
{
    const auto it = m_imageIndex.constFind(key);
    if (it != m_imageIndex.constEnd())
        return *it;
    m_images.push_back(image);
    const int index = static_cast<int>(m_images.size()) - 1;
    m_imageIndex.insert(key, index);
    return index;
}

void PreparedReport::SaveToStream(QIODevice& device) const
{
    QXmlStreamWriter w(&device);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("zpreparedreport"));
    w.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
    // No index is written: a style's place in the file is its index, so the order of m_styles must
    // be kept.
    for (const ItemStyle& s : m_styles) {
        w.writeStartElement(QStringLiteral("style"));
        w.writeAttribute(QStringLiteral("font"), s.font.toString());
        w.writeAttribute(QStringLiteral("color"), s.color.name(QColor::HexArgb));
        // The attribute is left out for an invalid colour, and the loader takes its absence as no
        // fill.
        if (s.fill.isValid())
            w.writeAttribute(QStringLiteral("fill"), s.fill.name(QColor::HexArgb));
        w.writeAttribute(QStringLiteral("align"), QString::number(int(s.align)));
        w.writeAttribute(QStringLiteral("wrap"), QString::number(s.wordWrap));
        w.writeAttribute(QStringLiteral("html"), QString::number(s.html));
        w.writeAttribute(QStringLiteral("frame"), FrameText(s.frame));
        w.writeAttribute(QStringLiteral("framewidth"), Num(s.frame.width));
        w.writeAttribute(QStringLiteral("framecolor"), s.frame.color.name(QColor::HexArgb));
        w.writeAttribute(QStringLiteral("linewidth"), Num(s.lineWidth));
        if (s.format.kind != DisplayFormat::Kind::None)
            w.writeAttribute(QStringLiteral("format"), (s.format.kind == DisplayFormat::Kind::Number ? QStringLiteral("number:")
                                                                                                : QStringLiteral("date:")) +
                                                           s.format.pattern);
        w.writeEndElement();
    }
    // Images also get their index from their order. Each is encoded as PNG in memory, which loses
    // no pixels, and then as base64, since XML text cannot hold raw bytes.
    for (const QImage& image : m_images) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        w.writeTextElement(QStringLiteral("image"), QString::fromLatin1(png.toBase64()));
    }
    for (const PreparedPage& page : m_pages) {
        w.writeStartElement(QStringLiteral("page"));
        w.writeAttribute(QStringLiteral("width"), Num(page.size.width()));
        w.writeAttribute(QStringLiteral("height"), Num(page.size.height()));
        for (const PreparedItem& item : page.items) {
            w.writeStartElement(KindName(item.kind));
            w.writeAttribute(QStringLiteral("x"), Num(item.rect.x()));
            w.writeAttribute(QStringLiteral("y"), Num(item.rect.y()));
            w.writeAttribute(QStringLiteral("w"), Num(item.rect.width()));
            w.writeAttribute(QStringLiteral("h"), Num(item.rect.height()));
            w.writeAttribute(QStringLiteral("s"), QString::number(item.style));
            if (item.kind == PreparedItem::Kind::Image)
                w.writeAttribute(QStringLiteral("img"), QString::number(item.image));
            // Still among the attributes; the text that follows closes the start tag.
            WriteValue(w, item.value);
            if (!item.text.isEmpty())
                w.writeCharacters(item.text);
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    // The writer remembers a failed write to the device, so one check at the end covers the whole
    // document.
    if (w.hasError())
        throw ReportError(QStringLiteral("The prepared pages could not be written"));
}

// Reads the elements in file order into `loaded`. Every problem found goes through `fail`, which
// throws with the source name and the current line, so nothing after a call to it runs.
void PreparedReport::LoadFromStream(QIODevice& device, const QString& sourceName)
{
    PreparedReport loaded;
    QXmlStreamReader r(&device);
    auto fail = [&](const QString& what) {
        throw ReportError(QStringLiteral("The saved report \"%1\" cannot be read: %2 (line %3)")
                              .arg(sourceName, what)
                              .arg(r.lineNumber()));
    };
    // Reads from the element the reader stands on, so it must be called before the reader moves to
    // a child or to the element's text. A missing attribute counts as not a number and fails too.
    auto number = [&](const QString& name) {
        bool ok = false;
        const double v = r.attributes().value(name).toDouble(&ok);
        if (!ok)
            fail(QStringLiteral("attribute \"%1\" is not a number").arg(name));
        return v;
    };
    if (!r.readNextStartElement() || r.name() != QLatin1String("zpreparedreport"))
        fail(QStringLiteral("not a saved report of this program"));
    while (r.readNextStartElement()) {
        const auto a = r.attributes();
        if (r.name() == QLatin1String("style")) {
            ItemStyle s;
            s.font.fromString(a.value(QStringLiteral("font")).toString());
            s.color = QColor(a.value(QStringLiteral("color")).toString());
            if (a.hasAttribute(QStringLiteral("fill")))
                s.fill = QColor(a.value(QStringLiteral("fill")).toString());
            s.align = Qt::Alignment(a.value(QStringLiteral("align")).toInt());
            s.wordWrap = a.value(QStringLiteral("wrap")).toInt() != 0;
            s.html = a.value(QStringLiteral("html")).toInt() != 0;
            const QString frame = a.value(QStringLiteral("frame")).toString();
            s.frame.left = frame.contains(QLatin1String("left"));
            s.frame.top = frame.contains(QLatin1String("top"));
            s.frame.right = frame.contains(QLatin1String("right"));
            s.frame.bottom = frame.contains(QLatin1String("bottom"));
            s.frame.width = number(QStringLiteral("framewidth"));
            s.frame.color = QColor(a.value(QStringLiteral("framecolor")).toString());
            s.lineWidth = number(QStringLiteral("linewidth"));
            s.format = DisplayFormat::Parse(a.value(QStringLiteral("format")).toString());
            loaded.m_styles.push_back(s);
            // Rebuilds the lookup that the file does not contain, so that AddStyle finds loaded
            // styles instead of adding them again.
            loaded.m_styleIndex.insert(s.Key(), static_cast<int>(loaded.m_styles.size()) - 1);
            // Moves past the end of the style. Without this the next readNextStartElement would
            // meet that end tag, return false and end the loop after the first style.
            r.skipCurrentElement();
        } else if (r.name() == QLatin1String("image")) {
            QImage image;
            image.loadFromData(QByteArray::fromBase64(r.readElementText().toLatin1()), "PNG");
            loaded.m_images.push_back(image);
        } else if (r.name() == QLatin1String("page")) {
            PreparedPage page;
            // The size has to be taken here, since the loop below moves the reader on to the
            // items.
            page.size = QSizeF(number(QStringLiteral("width")), number(QStringLiteral("height")));
            while (r.readNextStartElement()) {
                PreparedItem item;
                const QStringView kind = r.name();
                if (kind == QLatin1String("t")) item.kind = PreparedItem::Kind::Text;
                else if (kind == QLatin1String("l")) item.kind = PreparedItem::Kind::Line;
                else if (kind == QLatin1String("r")) item.kind = PreparedItem::Kind::Rect;
                else if (kind == QLatin1String("i")) item.kind = PreparedItem::Kind::Image;
                else fail(QStringLiteral("unknown item <%1>").arg(kind.toString()));
                item.rect = QRectF(number(QStringLiteral("x")), number(QStringLiteral("y")),
                                   number(QStringLiteral("w")), number(QStringLiteral("h")));
                item.style = static_cast<int>(number(QStringLiteral("s")));
                const auto ia = r.attributes();
                if (ia.hasAttribute(QStringLiteral("img")))
                    item.image = ia.value(QStringLiteral("img")).toInt();
                if (ia.hasAttribute(QStringLiteral("n"))) {
                    const QString n = ia.value(QStringLiteral("n")).toString();
                    // Text that parses as a whole number becomes a 64-bit integer, anything else a
                    // double: "42" gives 42, "2.5" gives 2.5.
                    bool isInt = false;
                    const qlonglong i = n.toLongLong(&isInt);
                    item.value = isInt ? QVariant(i) : QVariant(n.toDouble());
                } else if (ia.hasAttribute(QStringLiteral("d"))) {
                    const QString d = ia.value(QStringLiteral("d")).toString();
                    // "2024-03-05" has 10 characters and becomes a date; "2024-03-05T14:30:00" has
                    // 19 and becomes a date with time.
                    item.value = d.size() == 10 ? QVariant(QDate::fromString(d, Qt::ISODate))
                                                : QVariant(QDateTime::fromString(d, Qt::ISODate));
                }
                // Consumes the item up to its end tag, so all of its attributes must have been
                // read by now.
                item.text = r.readElementText();
                // Style() and Image() index their lists without a range check, so a wrong number
                // is refused here. Only styles and images that came earlier in the file count.
                if (item.style < 0 || item.style >= static_cast<int>(loaded.m_styles.size()) ||
                    (item.kind == PreparedItem::Kind::Image &&
                     (item.image < 0 || item.image >= static_cast<int>(loaded.m_images.size()))))
                    fail(QStringLiteral("an item refers to a style or image that is not there"));
                page.items.push_back(std::move(item));
            }
            loaded.m_pages.push_back(std::move(page));
        } else {
            fail(QStringLiteral("unknown element <%1>").arg(r.name().toString()));
        }
    }
    // The loops end the same way on malformed or truncated XML as on a proper end, so the error is
    // tested before the result replaces this report.
    if (r.hasError())
        fail(r.errorString());
    *this = std::move(loaded);
}

// QSaveFile writes to a temporary file and puts it in place on commit. If SaveToStream throws,
// commit is not reached and an existing file of that name keeps its old content.
void PreparedReport::SaveToFile(const QString& fileName) const
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw ReportError(QStringLiteral("The report could not be saved to \"%1\": %2").arg(fileName, file.errorString()));
    SaveToStream(file);
    if (!file.commit())
        throw ReportError(QStringLiteral("The report could not be saved to \"%1\": %2").arg(fileName, file.errorString()));
}

// The file name is passed on so that parse errors name the file.
void PreparedReport::LoadFromFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("The saved report \"%1\" cannot be opened: %2").arg(fileName, file.errorString()));
    LoadFromStream(file, fileName);
}

// The writer produces UTF-8, so the bytes are decoded as such; LoadFromText encodes the same way.
QString PreparedReport::SaveToText() const
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    SaveToStream(buffer);
    return QString::fromUtf8(data);
}

void PreparedReport::LoadFromText(const QString& text)
{
    QByteArray data = text.toUtf8();
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    LoadFromStream(buffer, QStringLiteral("(text)"));
}

// `page` counts from 0, and a number outside the pages throws std::out_of_range. Texts are
// returned as stored, so an html item keeps its markup.
QStringList PreparedReport::PageTexts(int page) const
{
    std::vector<const PreparedItem*> texts;
    for (const PreparedItem& item : m_pages.at(page).items) {
        if (item.kind == PreparedItem::Kind::Text)
            texts.push_back(&item);
    }
    // Tops within 0.01 mm count as one row, where the left edge decides: y 20.000 and 20.004 are
    // ordered by x. The stable sort leaves texts at the same position in the order they were
    // added.
    std::stable_sort(texts.begin(), texts.end(), [](const PreparedItem* a, const PreparedItem* b) {
        if (std::abs(a->rect.y() - b->rect.y()) > 0.01)
            return a->rect.y() < b->rect.y();
        return a->rect.x() < b->rect.x();
    });
    QStringList out;
    for (const PreparedItem* item : texts)
        out << item->text;
    return out;
}

} // namespace platform::report

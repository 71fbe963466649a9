/*
 * Measures text and paints prepared pages, both in layout units, so that a height found on one
 * device holds on another. PaintPage scales the painter once from those units to the device and
 * then draws the items; RenderPageImage does the same into an image. MeasureTextHeight and
 * PaintText share LayoutFont, TextFlags and PrepareDocument and take the same padding off the
 * width. A change to only one of the two would make the text miss the height measured for it.
 */
#include "platform/report/PageRenderer.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QTextDocument>
#include <cmath>

namespace platform::report {

namespace {

// The device the layout measures on: an image at the layout resolution, one per thread (pages are
// painted on several threads at once when many files are written).
QPaintDevice& LayoutDevice()
{
    // Only the resolution matters, so one pixel is enough: 720 / 0.0254 gives 28346 dots per
    // metre.
    thread_local QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        const int dotsPerMeter = static_cast<int>(std::lround(kLayoutDpi / 0.0254));
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return device;
}

// Wrapped text breaks between words; a text with a word wider than its column breaks anywhere, so
// that nothing is cut at the column's edge. widthUnits: the room for the text in layout units.
// wordWrapBounds, when given, receives the text's bounds if it breaks between words (they were laid
// out to decide).
int TextFlags(const ItemStyle& style, const QString& text, const QFontMetricsF& metrics, double widthUnits,
              QRectF* wordWrapBounds = nullptr)
{
    if (!style.wordWrap)
        return int(style.align);
    // The height of 1e9 is as good as endless, so only the width limits the text. A word wider
    // than the column makes the bounds wider than it; half a unit is allowed for rounding.
    const QRectF wrapped = metrics.boundingRect(QRectF(0, 0, widthUnits, 1e9), int(style.align) | Qt::TextWordWrap, text);
    if (wrapped.width() > widthUnits + 0.5)
        return int(style.align) | Qt::TextWrapAnywhere;
    if (wordWrapBounds)
        *wordWrapBounds = wrapped;
    return int(style.align) | Qt::TextWordWrap;
}

void PrepareDocument(QTextDocument& doc, const QString& html, const ItemStyle& style, double widthUnits)
{
    doc.documentLayout()->setPaintDevice(&LayoutDevice());
    doc.setDefaultFont(LayoutFont(style.font));
    doc.setDocumentMargin(0);
    // Set before setHtml below, since a default style sheet does not reach text already in the
    // document.
    if (style.align & Qt::AlignHCenter)
        doc.setDefaultStyleSheet(QStringLiteral("body { text-align: center; }"));
    else if (style.align & Qt::AlignRight)
        doc.setDefaultStyleSheet(QStringLiteral("body { text-align: right; }"));
    QString body = html;
    // The pairs go first; replacing single line feeds first would leave a stray carriage return
    // before each break.
    body.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    body.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    doc.setHtml(QStringLiteral("<body style=\"color:%1\">%2</body>").arg(style.color.name(), body));
    doc.setTextWidth(widthUnits);
}

QRectF ToLayout(const QRectF& mm)
{
    return QRectF(MmToLayout(mm.x()), MmToLayout(mm.y()), MmToLayout(mm.width()), MmToLayout(mm.height()));
}

QPen LinePen(const QColor& color, double widthMm)
{
    QPen pen(color);
    pen.setWidthF(MmToLayout(widthMm));
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

void PaintFrame(QPainter& painter, const QRectF& r, const FrameLines& frame)
{
    if (!frame.Any())
        return;
    painter.setPen(LinePen(frame.color, frame.width));
    if (frame.left) painter.drawLine(r.topLeft(), r.bottomLeft());
    if (frame.top) painter.drawLine(r.topLeft(), r.topRight());
    if (frame.right) painter.drawLine(r.topRight(), r.bottomRight());
    if (frame.bottom) painter.drawLine(r.bottomLeft(), r.bottomRight());
}

void PaintText(QPainter& painter, const PreparedItem& item, const ItemStyle& style)
{
    const QRectF r = ToLayout(item.rect);
    if (style.fill.isValid())
        painter.fillRect(r, style.fill);
    const double pad = MmToLayout(kTextPadding);
    // Padding is taken off left and right only, as MeasureTextHeight does; the height stays whole.
    const QRectF inner = r.adjusted(pad, 0, -pad, 0);
    if (style.html) {
        QTextDocument doc;
        PrepareDocument(doc, item.text, style, inner.width());
        painter.save();
        painter.translate(inner.topLeft());
        doc.drawContents(&painter, QRectF(0, 0, inner.width(), inner.height()));
        painter.restore();
    } else if (!item.text.isEmpty()) {
        const QFont font = LayoutFont(style.font);
        painter.setFont(font);
        painter.setPen(style.color);
        const QFontMetricsF metrics(font, &LayoutDevice());
        painter.drawText(inner, TextFlags(style, item.text, metrics, inner.width()), item.text);
    }
    PaintFrame(painter, r, style.frame);
}

} // namespace

QFont LayoutFont(const QFont& font)
{
    QFont f = font;
    // A 10 point font becomes 10 * 720 / 72 = 100 pixels. A font set in pixels has a point size of
    // -1, which the lower bound turns into 1, since Qt takes no pixel size below 1.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(font.pointSizeF() * kLayoutDpi / 72.0))));
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

double MeasureTextHeight(const QString& text, const ItemStyle& style, double widthMm)
{
    // A 50 mm column leaves 49 mm for the text, about 1389 units; a column no wider than its
    // padding still gets 1 unit.
    const double width = std::max(1.0, MmToLayout(widthMm - 2 * kTextPadding));
    if (style.html) {
        QTextDocument doc;
        PrepareDocument(doc, text, style, width);
        return LayoutToMm(doc.size().height());
    }
    const QFontMetricsF metrics(LayoutFont(style.font), &LayoutDevice());
    if (text.isEmpty())
        return LayoutToMm(metrics.height());
    QRectF bounds;
    const int flags = TextFlags(style, text, metrics, width, &bounds);
    if (!(flags & Qt::TextWordWrap)) // laid out once more only when it does not break between words
        bounds = metrics.boundingRect(QRectF(0, 0, width, 1e9), flags, text);
    return LayoutToMm(bounds.height());
}

void PaintPage(QPainter& painter, const PreparedReport& report, int page)
{
    painter.save();
    QPaintDevice* device = painter.device();
    // On a 600 dpi device the factor is 600 / 720, so an inch of 720 units covers 600 device dots.
    painter.scale(device->logicalDpiX() / kLayoutDpi, device->logicalDpiY() / kLayoutDpi);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (const PreparedItem& item : report.Pages().at(page).items) {
        const ItemStyle& style = report.Style(item.style);
        switch (item.kind) {
        case PreparedItem::Kind::Text:
            PaintText(painter, item, style);
            break;
        case PreparedItem::Kind::Line: {
            painter.setPen(LinePen(style.color, style.lineWidth));
            const QRectF r = ToLayout(item.rect);
            // The line is the rectangle's diagonal, so a height of 0 gives a horizontal line and a
            // width of 0 a vertical one.
            painter.drawLine(r.topLeft(), r.bottomRight());
            break;
        }
        case PreparedItem::Kind::Rect: {
            const QRectF r = ToLayout(item.rect);
            if (style.fill.isValid())
                painter.fillRect(r, style.fill);
            painter.setPen(LinePen(style.color, style.lineWidth));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(r);
            break;
        }
        case PreparedItem::Kind::Image:
            painter.drawImage(ToLayout(item.rect), report.Image(item.image));
            break;
        }
    }
    painter.restore();
}

QImage RenderPageImage(const PreparedReport& report, int page, double dpi)
{
    const QSizeF size = report.Pages().at(page).size;
    // A page 210 mm wide at 96 dpi becomes 210 / 25.4 * 96 = 794 pixels after rounding.
    QImage image(static_cast<int>(std::lround(size.width() / 25.4 * dpi)),
                 static_cast<int>(std::lround(size.height() / 25.4 * dpi)), QImage::Format_ARGB32);
    // PaintPage takes its scale from the device, so the image must carry the resolution it was
    // sized for; otherwise the page would not fit it.
    const int dotsPerMeter = static_cast<int>(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintPage(painter, report, page);
    return image;
}

} // namespace platform::report

#pragma once
#include "platform/report/PreparedReport.h"

#include <QFont>
#include <QPainter>

namespace platform::report {

// Layout and painting share one resolution so that measured heights and painted text agree on
// every device: 720 units per inch.
constexpr double kLayoutDpi = 720.0;
inline double MmToLayout(double mm) { return mm * kLayoutDpi / 25.4; }
inline double LayoutToMm(double units) { return units * 25.4 / kLayoutDpi; }

// The point-sized font of a template as a font of layout units.
QFont LayoutFont(const QFont& font);

// Inner padding of text items, left and right, in millimetres.
constexpr double kTextPadding = 0.5;

// Height in millimetres that a text needs at the given width in the given style.
double MeasureTextHeight(const QString& text, const ItemStyle& style, double widthMm);

// Paints one prepared page on a painter whose device is a page (printer, PDF, image).
void PaintPage(QPainter& painter, const PreparedReport& report, int page);

// A page drawn into an image at the given resolution (previews, screenshots, tests).
QImage RenderPageImage(const PreparedReport& report, int page, double dpi);

} // namespace platform::report

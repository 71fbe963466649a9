#pragma once
#include "platform/report/Template.h"

#include <QHash>
#include <QImage>
#include <QIODevice>
#include <QSizeF>
#include <QString>
#include <QVariant>
#include <vector>

namespace platform::report {

// How an item of a prepared page looks; pages refer to styles by index so that a long report
// keeps one copy of each.
struct ItemStyle {
    QFont font;
    QColor color = Qt::black;
    QColor fill;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap = true;
    bool html = false;
    FrameLines frame;
    double lineWidth = 0.2;
    DisplayFormat format; // of the values behind texts, for spreadsheet cells

    QString Key() const;
};

struct PreparedItem {
    enum class Kind : quint8 { Text, Line, Rect, Image };
    Kind kind = Kind::Text;
    int style = 0;
    int image = -1;  // Image: index into the report's images
    QRectF rect;     // millimetres from the page's top left corner
    QString text;
    QVariant value;  // Text: the number or date behind the text, for spreadsheet exports
};

struct PreparedPage {
    QSizeF size{210.0, 297.0};
    std::vector<PreparedItem> items;
};

// The pages a report produced; they can be saved as text and loaded back.
class PreparedReport {
public:
    std::vector<PreparedPage>& Pages() { return m_pages; }
    const std::vector<PreparedPage>& Pages() const { return m_pages; }
    int PageCount() const { return static_cast<int>(m_pages.size()); }
    bool IsEmpty() const { return m_pages.empty(); }
    void Clear();

    int AddStyle(const ItemStyle& style);
    const ItemStyle& Style(int index) const { return m_styles[index]; }
    int AddImage(const QImage& image, const QString& key);
    const QImage& Image(int index) const { return m_images[index]; }

    // Our own text form (XML, root "zpreparedreport"). Raises ReportError on a failure.
    void SaveToStream(QIODevice& device) const;
    void LoadFromStream(QIODevice& device, const QString& sourceName);
    void SaveToFile(const QString& fileName) const;
    void LoadFromFile(const QString& fileName);
    QString SaveToText() const;
    void LoadFromText(const QString& text);

    // The text of every item on a page, top to bottom and left to right (for checks and search).
    QStringList PageTexts(int page) const;

private:
    std::vector<PreparedPage> m_pages;
    std::vector<ItemStyle> m_styles;
    QHash<QString, int> m_styleIndex;
    std::vector<QImage> m_images;
    QHash<QString, int> m_imageIndex;
};

} // namespace platform::report

#pragma once
#include "platform/report/Format.h"

#include <QColor>
#include <QDate>
#include <QFont>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace platform::report {

// The parsed form of a template (format in README.md). Lengths are millimetres; object positions
// are relative to their band.

struct FrameLines {
    bool left = false, top = false, right = false, bottom = false;
    double width = 0.2;
    QColor color = Qt::black;
    bool Any() const { return left || top || right || bottom; }
};

struct CrossTabDef {
    QString dataset;    // filled from this dataset when set, else by the program while preparing
    QString rowExpr, columnExpr, cellExpr;
    double rowHeaderWidth = 20.0;
    double columnWidth = 25.0;
    double headerHeight = 6.0;
    double rowHeight = 6.0; // the least; rows grow to fit their cells
    bool sortHeaders = true;
    bool html = false;
};

struct ReportObject {
    enum class Type { Text, Line, Rect, Picture, CrossTab };
    Type type = Type::Text;
    QString name;
    QRectF geometry;
    QString visible; // expression; empty = always
    // text
    QString text;
    DisplayFormat format;
    QFont font;
    QColor color = Qt::black;
    QColor fill;     // invalid = transparent
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap = true;
    bool stretch = false;
    bool html = false;
    FrameLines frame;
    // line and rectangle
    double lineWidth = 0.2;
    // picture: a file (relative to the template's folder), an expression giving a file, or data
    QString pictureFile;
    QString pictureExpr;
    QByteArray pictureData;
    bool keepAspect = true;
    CrossTabDef crossTab;
};

struct Band {
    QString name;
    double height = 0.0;
    bool startNewPage = false;
    QString visible;
    std::vector<ReportObject> objects;
};

struct GroupDef {
    QString name;
    QString condition;
    bool startNewPage = false;
    std::optional<Band> header;
    std::optional<Band> footer;
};

struct DataBandDef {
    QString name;
    QString dataset;      // empty: `rowCount` rows without data
    int rowCount = 1;
    QString filter;       // expression; rows where it is false are left out
    QString link;         // detail rows: "DETAILFIELD=MASTERFIELD;..."
    std::optional<Band> header;
    std::vector<GroupDef> groups; // outermost first
    Band row;
    std::vector<DataBandDef> details;
    std::optional<Band> footer;
};

struct PageDef {
    QString name;
    QSizeF paper{210.0, 297.0};
    QMarginsF margins{10.0, 10.0, 10.0, 10.0};
    bool titleBeforeHeader = true;
    std::optional<Band> title, pageHeader, columnHeader, summary, pageFooter;
    std::vector<DataBandDef> data;
};

struct VariableDef {
    QString name;
    QString expression;
};

struct DatabaseDef {
    QString name;
    QString kind; // "firebird" or "odbc"
    QString server;
    QString path;
    QString user;
};

struct QueryParam {
    QString name;
    QString type; // text, integer, float, date, datetime
    QString value;
    QString expression; // evaluated when set; the value is used otherwise
};

struct QueryDef {
    QString name;
    QString database;
    QString sql;
    QString master; // dataset whose row changes re-open the query with fresh parameters
    std::vector<QueryParam> params;
};

struct VirtualQueryDef {
    QString name;
    QStringList dataLinks; // "source|schema|table"
    QString sql;
};

struct DialogControl {
    enum class Kind { Label, Edit, Memo, MaskEdit, DateEdit, CheckBox, RadioButton, ListBox, ComboBox, LookupComboBox };
    Kind kind = Kind::Edit;
    QString name;
    QString caption;
    QString text;
    QDate date;
    bool checked = false;
    QStringList items;
    int itemIndex = -1;
    QString keyValue;
};

struct DialogPageDef {
    QString name;
    QString caption;
    bool visible = true;
    std::vector<DialogControl> controls;
};

struct ReportTemplate {
    QString name;
    // The report's own print options: printer (empty: the default one), dialog, copies.
    QString printer;
    bool printDialog = true;
    int copies = 1;
    QString folder; // where the template file lies; relative picture files resolve against it
    std::vector<VariableDef> variables;
    std::vector<DatabaseDef> databases;
    std::vector<QueryDef> queries;
    std::vector<VirtualQueryDef> virtualQueries;
    std::vector<DialogPageDef> dialogs;
    std::vector<PageDef> pages;
};

// Reads a template file; raises ReportError with the file name (and line) when the file is
// missing, not XML, not a "zreport" template, or holds a value that cannot be read.
ReportTemplate ReadTemplateFile(const QString& fileName);
ReportTemplate ReadTemplateText(const QByteArray& xml, const QString& sourceName);

} // namespace platform::report

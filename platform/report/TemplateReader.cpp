/*
 * Turns the XML of a report template into a ReportTemplate tree and gives up with a ReportError at
 * the first value it cannot accept. ReadTemplateFile loads the bytes and passes them through
 * ReadTemplateText to a Reader, then adds the folder, which the XML itself does not carry. The
 * Reader walks the DOM from the root down, and its methods hand their finished structs up to be
 * stored in the parent. Fonts go the other way: the page's font is passed down through bands to
 * objects, which change only what they name. Expressions, filters and SQL are copied as text and
 * not evaluated here.
 */
#include "platform/report/ReportError.h"
#include "platform/report/Template.h"

#include <QDomDocument>
#include <QFile>
#include <QFileInfo>

namespace platform::report {

namespace {

// Holds only the source name, so no parse state is left between calls, and whatever was built
// before an error is dropped with the exception. Element and attribute names must match in exact
// case, while keyword values are folded first: align="Center" is accepted, but <Text> is an
// unknown object.
class Reader {
public:
    explicit Reader(QString source) : m_source(std::move(source)) {}

    // The root is checked before anything is read from it, because attribute() on a foreign
    // document would just yield the fallbacks and give a plausible but empty template. Children
    // may come in any order, and repeated blocks add up: two <variables> elements both append to
    // t.variables.
    ReportTemplate Read(const QByteArray& xml)
    {
        QDomDocument doc;
        QString message;
        int line = 0;
        int column = 0;
        // A malformed document has no element to point at, so this error takes its position from
        // the parser instead of going through Fail.
        if (!doc.setContent(xml, &message, &line, &column))
            throw ReportError(QStringLiteral("The report template \"%1\" is not a readable template: %2 (line %3, column %4)")
                                  .arg(m_source, message)
                                  .arg(line)
                                  .arg(column));
        const QDomElement root = doc.documentElement();
        if (root.tagName() != QLatin1String("zreport"))
            throw ReportError(QStringLiteral("The report template \"%1\" is not a report template of this program "
                                             "(root element \"%2\", expected \"zreport\")")
                                  .arg(m_source, root.tagName()));
        ReportTemplate t;
        t.name = root.attribute(QStringLiteral("name"));
        t.printer = root.attribute(QStringLiteral("printer"));
        t.printDialog = Flag(root, "printdialog", true);
        // Truncated to a whole number and then held to at least 1: copies="2.9" gives 2, and
        // copies="0" or "-3" gives 1.
        t.copies = std::max(1, static_cast<int>(Number(root, "copies", 1)));
        // Walks elements only, so XML comments and stray text between them do no harm, but an
        // unexpected element stops the read and a misspelt tag is not lost silently.
        for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            const QString tag = e.tagName();
            if (tag == QLatin1String("variables"))
                ReadVariables(e, t);
            else if (tag == QLatin1String("data"))
                ReadData(e, t);
            else if (tag == QLatin1String("dialog"))
                t.dialogs.push_back(ReadDialog(e));
            else if (tag == QLatin1String("page"))
                t.pages.push_back(ReadPage(e));
            else
                Fail(e, QStringLiteral("unknown element \"%1\"").arg(tag));
        }
        return t;
    }

private:
    // Common exit for content errors; the element supplies the line number. The [[noreturn]]
    // matters to the callers: Flag ends in a call to it without a return value, and the others go
    // on as if the tested value were valid.
    [[noreturn]] void Fail(const QDomElement& e, const QString& what) const
    {
        throw ReportError(QStringLiteral("The report template \"%1\" has an error at line %2: %3")
                              .arg(m_source)
                              .arg(e.lineNumber())
                              .arg(what));
    }

    double Number(const QDomElement& e, const char* name, double fallback) const
    {
        const QString text = e.attribute(QLatin1String(name));
        if (text.isEmpty())
            return fallback;
        bool ok = false;
        const double v = text.toDouble(&ok);
        if (!ok)
            Fail(e, QStringLiteral("attribute \"%1\" of <%2> is not a number: \"%3\"").arg(QLatin1String(name), e.tagName(), text));
        return v;
    }

    // Accepts true/1/yes and false/0/no in any case and with blanks around them. Anything else is
    // an error instead of counting as false, so a typing mistake cannot quietly switch an option.
    bool Flag(const QDomElement& e, const char* name, bool fallback) const
    {
        const QString text = e.attribute(QLatin1String(name)).trimmed().toLower();
        if (text.isEmpty())
            return fallback;
        if (text == QLatin1String("true") || text == QLatin1String("1") || text == QLatin1String("yes"))
            return true;
        if (text == QLatin1String("false") || text == QLatin1String("0") || text == QLatin1String("no"))
            return false;
        Fail(e, QStringLiteral("attribute \"%1\" of <%2> must be true or false: \"%3\"").arg(QLatin1String(name), e.tagName(), text));
    }

    // The fallback is returned untested, which lets ReadObject pass an invalid QColor as the
    // default for fill and so keep "transparent" apart from a real colour. A value that is present
    // must be one Qt knows, such as "#FF0000" or "red".
    QColor Color(const QDomElement& e, const char* name, const QColor& fallback) const
    {
        const QString text = e.attribute(QLatin1String(name)).trimmed();
        if (text.isEmpty())
            return fallback;
        QColor c;
        c.setNamedColor(text);
        if (!c.isValid())
            Fail(e, QStringLiteral("attribute \"%1\" of <%2> is not a colour: \"%3\"").arg(QLatin1String(name), e.tagName(), text));
        return c;
    }

    QRectF Geometry(const QDomElement& e) const
    {
        return QRectF(Number(e, "left", 0), Number(e, "top", 0), Number(e, "width", 0), Number(e, "height", 0));
    }

    // Overlays the element's attributes on the inherited font, each on its own. With a page font
    // of Arial 8, an object with only bold="true" becomes Arial 8 bold, and bold="false" can undo
    // an inherited bold.
    QFont Font(const QDomElement& e, const QFont& base) const
    {
        QFont f = base;
        if (e.hasAttribute(QStringLiteral("font")))
            f.setFamily(e.attribute(QStringLiteral("font")));
        // The inherited size must be in points: pointSizeF() returns -1 for a font sized in
        // pixels. ReadPage ensures this by setting 10 points before the first call.
        f.setPointSizeF(Number(e, "size", base.pointSizeF()));
        f.setBold(Flag(e, "bold", base.bold()));
        f.setItalic(Flag(e, "italic", base.italic()));
        f.setUnderline(Flag(e, "underline", base.underline()));
        return f;
    }

    // Starts from no flags and adds exactly one horizontal and one vertical flag, as Qt expects.
    // The defaults stand in only for missing attributes; an empty align="" reaches the last branch
    // and is an error.
    Qt::Alignment Alignment(const QDomElement& e) const
    {
        Qt::Alignment a;
        const QString h = e.attribute(QStringLiteral("align"), QStringLiteral("left")).toLower();
        if (h == QLatin1String("left")) a |= Qt::AlignLeft;
        else if (h == QLatin1String("center")) a |= Qt::AlignHCenter;
        else if (h == QLatin1String("right")) a |= Qt::AlignRight;
        else if (h == QLatin1String("justify")) a |= Qt::AlignJustify;
        else Fail(e, QStringLiteral("align must be left, center, right or justify: \"%1\"").arg(h));
        const QString v = e.attribute(QStringLiteral("valign"), QStringLiteral("top")).toLower();
        if (v == QLatin1String("top")) a |= Qt::AlignTop;
        else if (v == QLatin1String("center")) a |= Qt::AlignVCenter;
        else if (v == QLatin1String("bottom")) a |= Qt::AlignBottom;
        else Fail(e, QStringLiteral("valign must be top, center or bottom: \"%1\"").arg(v));
        return a;
    }

    // Sides add up, so "left,bottom" sets two of them, and repeating one changes nothing. Without
    // a frame attribute the list is empty and no side is set, but width and colour are still read,
    // which ReadObject relies on when it switches on the sides of a cross table.
    FrameLines Frame(const QDomElement& e) const
    {
        FrameLines f;
        const QString spec = e.attribute(QStringLiteral("frame")).toLower();
        for (const QString& part : spec.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString p = part.trimmed();
            if (p == QLatin1String("all")) f.left = f.top = f.right = f.bottom = true;
            else if (p == QLatin1String("left")) f.left = true;
            else if (p == QLatin1String("top")) f.top = true;
            else if (p == QLatin1String("right")) f.right = true;
            else if (p == QLatin1String("bottom")) f.bottom = true;
            else Fail(e, QStringLiteral("frame lists left, top, right, bottom or all: \"%1\"").arg(p));
        }
        f.width = Number(e, "framewidth", f.width);
        f.color = Color(e, "framecolor", f.color);
        return f;
    }

    DisplayFormat Format(const QDomElement& e) const
    {
        const QString spec = e.attribute(QStringLiteral("format"));
        const DisplayFormat format = DisplayFormat::Parse(spec);
        // Parse reports a text it does not recognise only as Kind::None, the same as for no
        // format. Testing the text as well tells the two apart: no format attribute is fine, an
        // unrecognised one is an error.
        if (!spec.isEmpty() && format.kind == DisplayFormat::Kind::None)
            Fail(e, QStringLiteral("format must start with \"number:\" or \"date:\": \"%1\"").arg(spec));
        return format;
    }

    // Attributes read before the tag is examined apply to every kind of object; those in a branch
    // are read for that kind alone, so the others keep the defaults from Template.h. A new kind
    // needs its own branch here, or its tag ends in the error below.
    ReportObject ReadObject(const QDomElement& e, const QFont& baseFont) const
    {
        ReportObject o;
        const QString tag = e.tagName();
        o.name = e.attribute(QStringLiteral("name"));
        o.geometry = Geometry(e);
        o.visible = e.attribute(QStringLiteral("visible"));
        o.font = Font(e, baseFont);
        o.color = Color(e, "color", Qt::black);
        o.fill = Color(e, "fill", QColor());
        o.lineWidth = Number(e, "linewidth", 0.2);
        if (tag == QLatin1String("text")) {
            o.type = ReportObject::Type::Text;
            // text() joins the character data of the element and its children and drops the tags.
            // Markup for an html object must therefore be escaped or put in a CDATA section to
            // arrive whole.
            o.text = e.text();
            o.align = Alignment(e);
            o.wordWrap = Flag(e, "wrap", true);
            o.stretch = Flag(e, "stretch", false);
            o.html = Flag(e, "html", false);
            o.frame = Frame(e);
            o.format = Format(e);
        } else if (tag == QLatin1String("line")) {
            o.type = ReportObject::Type::Line;
        } else if (tag == QLatin1String("rect")) {
            o.type = ReportObject::Type::Rect;
        } else if (tag == QLatin1String("picture")) {
            o.type = ReportObject::Type::Picture;
            o.pictureFile = e.attribute(QStringLiteral("file"));
            o.pictureExpr = e.attribute(QStringLiteral("expression"));
            // The image data is the element's own text. fromBase64 skips characters outside its
            // alphabet by default, so the data may be broken over several lines; an element
            // without text gives an empty array.
            o.pictureData = QByteArray::fromBase64(e.text().trimmed().toLatin1());
            o.keepAspect = Flag(e, "keepaspect", true);
        } else if (tag == QLatin1String("crosstab")) {
            o.type = ReportObject::Type::CrossTab;
            CrossTabDef& c = o.crossTab;
            c.dataset = e.attribute(QStringLiteral("dataset"));
            c.rowExpr = e.attribute(QStringLiteral("rows"));
            c.columnExpr = e.attribute(QStringLiteral("columns"));
            c.cellExpr = e.attribute(QStringLiteral("cells"));
            // Passing the field's current value as fallback keeps the default sizes in one place,
            // CrossTabDef: without a columnwidth attribute the 25.0 set there stays.
            c.rowHeaderWidth = Number(e, "rowheaderwidth", c.rowHeaderWidth);
            c.columnWidth = Number(e, "columnwidth", c.columnWidth);
            c.headerHeight = Number(e, "headerheight", c.headerHeight);
            c.rowHeight = Number(e, "rowheight", c.rowHeight);
            c.sortHeaders = Flag(e, "sort", true);
            c.html = Flag(e, "html", false);
            o.format = Format(e);
            o.align = Alignment(e);
            o.frame = Frame(e);
            // A cross table that names no side gets all four, unlike a text object, which then has
            // none. The framewidth and framecolor already read stay in force.
            if (!o.frame.Any())
                o.frame.left = o.frame.top = o.frame.right = o.frame.bottom = true;
        } else {
            Fail(e, QStringLiteral("unknown report object <%1>").arg(tag));
        }
        return o;
    }

    // Adds no font of its own: each object gets the page's font as its base, and font attributes
    // on a band element have no effect. Objects keep their order in the file.
    Band ReadBand(const QDomElement& e, const QFont& baseFont) const
    {
        Band b;
        b.name = e.attribute(QStringLiteral("name"));
        b.height = Number(e, "height", 0);
        b.startNewPage = Flag(e, "newpage", false);
        b.visible = e.attribute(QStringLiteral("visible"));
        for (QDomElement o = e.firstChildElement(); !o.isNull(); o = o.nextSiblingElement())
            b.objects.push_back(ReadObject(o, baseFont));
        return b;
    }

    // Calls itself for <detail>, so detail bands can nest to any depth, all with the same page
    // font. Children may come in any order; a second header, footer or row replaces the first,
    // while groups and details accumulate.
    DataBandDef ReadDataBand(const QDomElement& e, const QFont& font) const
    {
        DataBandDef d;
        d.name = e.attribute(QStringLiteral("name"));
        d.dataset = e.attribute(QStringLiteral("dataset"));
        d.rowCount = static_cast<int>(Number(e, "rows", 1));
        d.filter = e.attribute(QStringLiteral("filter"));
        d.link = e.attribute(QStringLiteral("link"));
        // DataBandDef::row is a plain Band, not an optional, so a missing <row> would look just
        // like an empty one. This flag tells them apart for the check after the loop.
        bool hasRow = false;
        for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
            const QString tag = c.tagName();
            if (tag == QLatin1String("header")) {
                d.header = ReadBand(c, font);
            } else if (tag == QLatin1String("footer")) {
                d.footer = ReadBand(c, font);
            } else if (tag == QLatin1String("row")) {
                d.row = ReadBand(c, font);
                hasRow = true;
            } else if (tag == QLatin1String("detail")) {
                d.details.push_back(ReadDataBand(c, font));
            } else if (tag == QLatin1String("group")) {
                GroupDef g;
                g.name = c.attribute(QStringLiteral("name"));
                g.condition = c.attribute(QStringLiteral("condition"));
                if (g.condition.trimmed().isEmpty())
                    Fail(c, QStringLiteral("<group> needs a condition"));
                // Separate from the newpage attribute of the group's own header and footer, which
                // ReadBand stores in those bands.
                g.startNewPage = Flag(c, "newpage", false);
                for (QDomElement gb = c.firstChildElement(); !gb.isNull(); gb = gb.nextSiblingElement()) {
                    if (gb.tagName() == QLatin1String("header"))
                        g.header = ReadBand(gb, font);
                    else if (gb.tagName() == QLatin1String("footer"))
                        g.footer = ReadBand(gb, font);
                    else
                        Fail(gb, QStringLiteral("unknown element <%1> in <group>").arg(gb.tagName()));
                }
                // File order becomes nesting order: the first <group> is the outermost, so
                // swapping two groups in a template changes how they nest.
                d.groups.push_back(std::move(g));
            } else {
                Fail(c, QStringLiteral("unknown element <%1> in <%2>").arg(tag, e.tagName()));
            }
        }
        if (!hasRow)
            Fail(e, QStringLiteral("<%1> needs a <row>").arg(e.tagName()));
        // Lets a band be known by its dataset when it has no name of its own. The name stays empty
        // if both are missing.
        if (d.name.isEmpty())
            d.name = d.dataset;
        return d;
    }

    // Fixes the paper size first, then the page font, and only then reads the bands, since each
    // object copies the font it is given.
    PageDef ReadPage(const QDomElement& e) const
    {
        PageDef p;
        p.name = e.attribute(QStringLiteral("name"));
        const QString paper = e.attribute(QStringLiteral("paper"), QStringLiteral("A4")).toUpper();
        // Sizes are portrait, width before height, in millimetres. The keys are upper case because
        // the attribute is upper-cased before the lookup, so a new size must be entered that way
        // too.
        static const QHash<QString, QSizeF> sizes{{QStringLiteral("A3"), {297, 420}},
                                                  {QStringLiteral("A4"), {210, 297}},
                                                  {QStringLiteral("A5"), {148, 210}},
                                                  {QStringLiteral("LETTER"), {215.9, 279.4}},
                                                  {QStringLiteral("LEGAL"), {215.9, 355.6}}};
        // Must come before the lookups below: a QHash returns a default-built, invalid QSizeF for
        // an unknown key instead of failing.
        if (!sizes.contains(paper))
            Fail(e, QStringLiteral("unknown paper \"%1\" (A3, A4, A5, Letter, Legal)").arg(paper));
        // Either side can be overridden alone, the other coming from the named paper. Landscape
        // swaps the sides after that: A5 with height="200" is 148 x 200 here and 200 x 148 once
        // turned.
        p.paper = QSizeF(Number(e, "width", sizes[paper].width()), Number(e, "height", sizes[paper].height()));
        const QString orientation = e.attribute(QStringLiteral("orientation"), QStringLiteral("portrait")).toLower();
        if (orientation == QLatin1String("landscape"))
            p.paper.transpose();
        else if (orientation != QLatin1String("portrait"))
            Fail(e, QStringLiteral("orientation must be portrait or landscape: \"%1\"").arg(orientation));
        p.margins = QMarginsF(Number(e, "leftmargin", 10), Number(e, "topmargin", 10),
                              Number(e, "rightmargin", 10), Number(e, "bottommargin", 10));
        p.titleBeforeHeader = Flag(e, "titlebeforeheader", true);
        // Gives the page a complete font to start from, so that family and size are set even when
        // no element names them.
        QFont font(QStringLiteral("Arial"));
        font.setPointSizeF(10);
        font = Font(e, font);
        for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
            const QString tag = c.tagName();
            if (tag == QLatin1String("reporttitle")) p.title = ReadBand(c, font);
            else if (tag == QLatin1String("pageheader")) p.pageHeader = ReadBand(c, font);
            else if (tag == QLatin1String("columnheader")) p.columnHeader = ReadBand(c, font);
            else if (tag == QLatin1String("summary")) p.summary = ReadBand(c, font);
            else if (tag == QLatin1String("pagefooter")) p.pageFooter = ReadBand(c, font);
            else if (tag == QLatin1String("data")) p.data.push_back(ReadDataBand(c, font));
            else Fail(c, QStringLiteral("unknown element <%1> in <page>").arg(tag));
        }
        return p;
    }

    // Looks only for <variable> elements and passes over others without an error. Variables are
    // appended in file order and names are not compared, so two with the same name are both kept.
    void ReadVariables(const QDomElement& e, ReportTemplate& t) const
    {
        for (QDomElement v = e.firstChildElement(QStringLiteral("variable")); !v.isNull();
             v = v.nextSiblingElement(QStringLiteral("variable"))) {
            const QString name = v.attribute(QStringLiteral("name")).trimmed();
            if (name.isEmpty())
                Fail(v, QStringLiteral("<variable> needs a name"));
            t.variables.push_back({name, v.text()});
        }
    }

    void ReadData(const QDomElement& e, ReportTemplate& t) const
    {
        for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
            const QString tag = c.tagName();
            const QString name = c.attribute(QStringLiteral("name"));
            // Comes before the tag is examined, so every child of <data> needs a name, and an
            // unknown element without one is reported for the missing name first.
            if (name.trimmed().isEmpty())
                Fail(c, QStringLiteral("<%1> needs a name").arg(tag));
            if (tag == QLatin1String("database")) {
                const QString kind = c.attribute(QStringLiteral("kind"), QStringLiteral("firebird")).toLower();
                if (kind != QLatin1String("firebird") && kind != QLatin1String("odbc"))
                    Fail(c, QStringLiteral("database kind must be firebird or odbc: \"%1\"").arg(kind));
                // Filled by position, so the order must match the fields of DatabaseDef. All five
                // are strings, and a swapped pair would still compile.
                t.databases.push_back({name, kind, c.attribute(QStringLiteral("server")),
                                       c.attribute(QStringLiteral("path")), c.attribute(QStringLiteral("user"))});
            } else if (tag == QLatin1String("query")) {
                QueryDef q;
                q.name = name;
                q.database = c.attribute(QStringLiteral("database"));
                q.master = c.attribute(QStringLiteral("master"));
                // A query without an <sql> child gets an empty text here, not an error, since
                // text() of a null element is empty.
                q.sql = c.firstChildElement(QStringLiteral("sql")).text();
                // Parameters keep their file order and are filled by position in the order of
                // QueryParam's fields. The type is stored as written, "text" if the attribute is
                // missing.
                for (QDomElement p = c.firstChildElement(QStringLiteral("param")); !p.isNull();
                     p = p.nextSiblingElement(QStringLiteral("param")))
                    q.params.push_back({p.attribute(QStringLiteral("name")), p.attribute(QStringLiteral("type"), QStringLiteral("text")),
                                        p.attribute(QStringLiteral("value")), p.attribute(QStringLiteral("expression"))});
                t.queries.push_back(std::move(q));
            } else if (tag == QLatin1String("virtualquery")) {
                VirtualQueryDef v;
                v.name = name;
                // Each link is trimmed because line breaks and indentation around the text would
                // otherwise become part of its first and last fields.
                for (QDomElement l = c.firstChildElement(QStringLiteral("link")); !l.isNull();
                     l = l.nextSiblingElement(QStringLiteral("link")))
                    v.dataLinks.append(l.text().trimmed());
                v.sql = c.firstChildElement(QStringLiteral("sql")).text();
                t.virtualQueries.push_back(std::move(v));
            } else {
                Fail(c, QStringLiteral("unknown element <%1> in <data>").arg(tag));
            }
        }
    }

    // Reads the same attributes for every kind of control, whether or not that kind uses them; the
    // tag decides only control.kind. A new control needs an entry in this table as well as in
    // DialogControl::Kind.
    DialogPageDef ReadDialog(const QDomElement& e) const
    {
        static const QHash<QString, DialogControl::Kind> kinds{
            {QStringLiteral("label"), DialogControl::Kind::Label},
            {QStringLiteral("edit"), DialogControl::Kind::Edit},
            {QStringLiteral("memo"), DialogControl::Kind::Memo},
            {QStringLiteral("maskedit"), DialogControl::Kind::MaskEdit},
            {QStringLiteral("dateedit"), DialogControl::Kind::DateEdit},
            {QStringLiteral("checkbox"), DialogControl::Kind::CheckBox},
            {QStringLiteral("radiobutton"), DialogControl::Kind::RadioButton},
            {QStringLiteral("listbox"), DialogControl::Kind::ListBox},
            {QStringLiteral("combobox"), DialogControl::Kind::ComboBox},
            {QStringLiteral("lookupcombobox"), DialogControl::Kind::LookupComboBox}};
        DialogPageDef d;
        d.name = e.attribute(QStringLiteral("name"));
        d.caption = e.attribute(QStringLiteral("caption"));
        d.visible = Flag(e, "visible", true);
        for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
            // Guards the lookup below, which would return a default-built Kind for an unknown tag
            // and so turn it silently into the first one, Label.
            if (!kinds.contains(c.tagName()))
                Fail(c, QStringLiteral("unknown dialog control <%1>").arg(c.tagName()));
            DialogControl control;
            control.kind = kinds[c.tagName()];
            control.name = c.attribute(QStringLiteral("name"));
            control.caption = c.attribute(QStringLiteral("caption"));
            control.text = c.attribute(QStringLiteral("text"));
            const QString date = c.attribute(QStringLiteral("date"));
            // Without a date the field stays a null QDate, which is allowed. One that is given
            // must exist in the calendar: "2023-02-30" parses to an invalid date and is an error.
            if (!date.isEmpty()) {
                control.date = QDate::fromString(date, Qt::ISODate);
                if (!control.date.isValid())
                    Fail(c, QStringLiteral("date must be yyyy-mm-dd: \"%1\"").arg(date));
            }
            control.checked = Flag(c, "checked", false);
            // Empty entries are dropped and do not count as positions: "A||B" gives two items,
            // with B at position 1, not 2.
            control.items = c.attribute(QStringLiteral("items")).split(QLatin1Char('|'), Qt::SkipEmptyParts);
            control.itemIndex = static_cast<int>(Number(c, "itemindex", -1));
            control.keyValue = c.attribute(QStringLiteral("keyvalue"));
            d.controls.push_back(std::move(control));
        }
        return d;
    }

    // Used only in error texts, so it can be any label for where the XML came from and need not be
    // a file.
    QString m_source;
};

} // namespace

// Leaves t.folder empty, as text alone has no location. A caller whose template names relative
// picture files has to set the folder itself, as ReadTemplateFile does.
ReportTemplate ReadTemplateText(const QByteArray& xml, const QString& sourceName)
{
    return Reader(sourceName).Read(xml);
}

ReportTemplate ReadTemplateFile(const QString& fileName)
{
    QFile file(fileName);
    // Tested apart from open() so that a wrong path and a file that is there but cannot be opened
    // give different messages.
    if (!file.exists())
        throw ReportError(QStringLiteral("The report template \"%1\" does not exist").arg(fileName));
    if (!file.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("The report template \"%1\" cannot be read: %2").arg(fileName, file.errorString()));
    // The bytes are passed on undecoded, so the XML parser can follow the encoding the document
    // declares.
    ReportTemplate t = ReadTemplateText(file.readAll(), fileName);
    // Stored as an absolute path, so a relative fileName still leads to the right pictures if the
    // working directory changes later.
    t.folder = QFileInfo(fileName).absolutePath();
    return t;
}

} // namespace platform::report

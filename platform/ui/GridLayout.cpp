/*
 * Turns a grid layout into indented JSON bytes and back, and keeps those bytes in a file. Saving
 * passes the result of toBytes through QSaveFile; loading reads the whole file and hands it to
 * fromBytes, which checks format and version before it looks at the rest. Below that check,
 * missing or mistyped members take defaults instead of failing the load. Both directions must use
 * the same key names.
 */
#include "platform/ui/GridLayout.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace platform::ui {

namespace {

constexpr auto kFormat = "zyngrid";
constexpr int kVersion = 1;

QString summaryName(GridSummary s)
{
    switch (s) {
    case GridSummary::Sum: return QStringLiteral("sum");
    case GridSummary::Count: return QStringLiteral("count");
    case GridSummary::None: break;
    }
    return QStringLiteral("none");
}

// A name it does not know, or the empty text that a non-string JSON value gives, reads as None and
// does not fail the load.
GridSummary summaryFromName(const QString& name)
{
    if (name == QLatin1String("sum"))
        return GridSummary::Sum;
    if (name == QLatin1String("count"))
        return GridSummary::Count;
    return GridSummary::None;
}

} // namespace

QByteArray GridLayout::toBytes() const
{
    QJsonArray cols;
    for (const Column& c : columns)
        cols.append(QJsonObject{{"field", c.field}, {"position", c.position}, {"width", c.width}, {"visible", c.visible}});
    QJsonObject root{{"format", kFormat}, {"version", kVersion}, {"columns", cols}};
    if (!sortField.isEmpty())
        root.insert("sort", QJsonObject{{"field", sortField}, {"descending", sortDescending}});
    // Both objects are written even when empty, because fromBytes sets the flag from the presence
    // of the keys: a user layout without filters must still come back as a user layout.
    if (hasFilterAndSummary) {
        QJsonObject f;
        for (auto it = filters.cbegin(); it != filters.cend(); ++it)
            f.insert(it.key(), it.value());
        QJsonObject s;
        for (auto it = summaries.cbegin(); it != summaries.cend(); ++it)
            s.insert(it.key(), summaryName(it.value()));
        root.insert("filters", f);
        root.insert("summaries", s);
    }
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::optional<GridLayout> GridLayout::fromBytes(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject root = doc.object();
    if (root.value("format").toString() != QLatin1String(kFormat) || root.value("version").toInt() != kVersion)
        return std::nullopt;

    GridLayout layout;
    for (const QJsonValue& v : root.value("columns").toArray()) {
        const QJsonObject c = v.toObject();
        const QString field = c.value("field").toString();
        // An entry that is not an object also ends here, as its field reads as empty.
        if (field.isEmpty())
            continue;
        layout.columns.append({field, c.value("position").toInt(), c.value("width").toInt(100), c.value("visible").toBool(true)});
    }
    const QJsonObject sort = root.value("sort").toObject();
    layout.sortField = sort.value("field").toString();
    layout.sortDescending = sort.value("descending").toBool();
    layout.hasFilterAndSummary = root.contains("filters") || root.contains("summaries");
    const QJsonObject filters = root.value("filters").toObject();
    for (auto it = filters.begin(); it != filters.end(); ++it)
        layout.filters.insert(it.key(), it.value().toString());
    const QJsonObject summaries = root.value("summaries").toObject();
    for (auto it = summaries.begin(); it != summaries.end(); ++it)
        layout.summaries.insert(it.key(), summaryFromName(it.value().toString()));
    return layout;
}

bool SaveGridLayoutFile(const QString& path, const GridLayout& layout)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The result needs no check here: after a failed write, commit returns false and leaves the
    // previous file in place.
    file.write(layout.toBytes());
    return file.commit();
}

std::optional<GridLayout> LoadGridLayoutFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return GridLayout::fromBytes(file.readAll());
}

} // namespace platform::ui

/*
 * Turns the layout tables into one Layout per file and record form, and lets PastelRecord read and
 * write named fields in a raw record buffer. The layouts are built together on first use and then
 * shared. LayoutOf picks the one for a data version; each PastelRecord access then looks its field
 * up by name in the record's layout and works at that offset, with an exception for an unknown
 * name.
 */
#include "ledger_pastel/core/PastelLayouts.h"

#include "ledger_pastel/core/LayoutTables.h"
#include "ledger_pastel/core/PastelCommon.h"
#include "ledger_pastel/core/PastelDates.h"

#include "maker/AnsiText.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace pastel {

namespace {

// Numeric types have a fixed width whatever the table says; only Bytes takes the width given by
// its row.
int TypeWidth(FieldType type, int width)
{
    switch (type) {
    case FieldType::Int16: return 2;
    case FieldType::Int32:
    case FieldType::Float32: return 4;
    case FieldType::Float64: return 8;
    case FieldType::Bool8: return 1;
    case FieldType::Bytes: break;
    }
    return width;
}

// The comparison respects case, so a table must spell the name exactly as PastelFileName does. A
// mismatch throws while the layouts are being built, which makes the first layout request fail.
PastelFile FileNamed(const char* name)
{
    for (const PastelFile f : AllPastelFiles())
        if (PastelFileName(f) == QLatin1String(name))
            return f;
    throw std::logic_error(std::string("layout of an unknown file ") + name);
}

Layout Resolve(const detail::LayoutTable& table, size_t column)
{
    const detail::Column& c = table.columns[column];
    Layout layout;
    layout.file = FileNamed(table.fileName);
    // Versions without layouts are left out of a range: 8 to 20 yields 8, 9, 17, 18, 19 and 20.
    for (const detail::VersionRange& r : c.versions)
        for (int v = r.from; v <= r.to; ++v)
            if (IsLayoutVersion(v))
                layout.versions.push_back(v);
    layout.length = c.length;
    layout.complete = table.complete;
    layout.otherVersions = int(column) == table.otherVersionsColumn;
    for (const detail::Row& row : table.rows) {
        const detail::Cell& cell = row.cells.at(column);
        // A negative offset marks a field that this record form does not have; a later lookup of
        // it by name then finds nothing.
        if (cell.offset < 0)
            continue;
        // A width in the cell overrides the row's, so one field can differ in size between record
        // forms. Without it an Int32 field gets 4.
        const int width = cell.width > 0 ? cell.width : TypeWidth(row.type, row.width);
        layout.fields.push_back({row.name, row.type, cell.offset, width});
    }
    std::stable_sort(layout.fields.begin(), layout.fields.end(),
                     [](const FieldSpec& a, const FieldSpec& b) { return a.offset < b.offset; });
    // Must follow the sort, because the index stores positions in fields and the sort moves them.
    layout.indexFields();
    return layout;
}

// The static is built once and lives until the process ends, so the references and pointers handed
// out by LayoutsOf and LayoutOf stay valid.
const std::array<std::vector<Layout>, PastelFileCount>& AllLayouts()
{
    static const std::array<std::vector<Layout>, PastelFileCount> all = [] {
        std::array<std::vector<Layout>, PastelFileCount> byFile;
        for (const detail::LayoutTable& table : detail::LayoutTables())
            for (size_t column = 0; column < table.columns.size(); ++column) {
                Layout layout = Resolve(table, column);
                byFile[size_t(layout.file)].push_back(std::move(layout));
            }
        return byFile;
    }();
    return all;
}

} // namespace

// For a version outside the layout list only the flag counts; the versions vector cannot contain
// it, since Resolve filters such numbers out.
bool Layout::uses(int dataVersion) const
{
    if (!IsLayoutVersion(dataVersion))
        return otherVersions;
    return std::find(versions.begin(), versions.end(), dataVersion) != versions.end();
}

// Builds a list of field positions sorted by name for the binary search in find. The stable sort
// keeps fields of equal name in their order within fields. Run it again after fields has changed.
void Layout::indexFields()
{
    m_byName.resize(fields.size());
    for (size_t i = 0; i < fields.size(); ++i)
        m_byName[i] = uint16_t(i);
    std::stable_sort(m_byName.begin(), m_byName.end(),
                     [&](uint16_t a, uint16_t b) { return std::string_view(fields[a].name) < std::string_view(fields[b].name); });
}

const FieldSpec* Layout::find(std::string_view name) const
{
    // Differing sizes mean that the index was not built for the present fields, so they are walked
    // instead. Only the count is compared: a mere reordering is not noticed here.
    if (m_byName.size() != fields.size()) {
        for (const FieldSpec& f : fields)
            if (name == f.name)
                return &f;
        return nullptr;
    }
    // The first field of the name, as a walk in offset order would find it.
    const auto at = std::lower_bound(m_byName.begin(), m_byName.end(), name,
                                     [&](uint16_t i, std::string_view n) { return std::string_view(fields[i].name) < n; });
    return at != m_byName.end() && fields[*at].name == name ? &fields[*at] : nullptr;
}

const FieldSpec& Layout::field(std::string_view name) const
{
    if (const FieldSpec* f = find(name))
        return *f;
    throw std::out_of_range("the record of " + PastelFileName(file).toStdString() + " (" +
                            std::to_string(length) + " bytes) has no field " + std::string(name));
}

const std::vector<Layout>& LayoutsOf(PastelFile file) { return AllLayouts()[size_t(file)]; }

// The first layout that fits wins, in table order; a version that no layout of the file covers
// gives nullptr, which the caller must test.
const Layout* LayoutOf(PastelFile file, int dataVersion)
{
    for (const Layout& layout : LayoutsOf(file))
        if (layout.uses(dataVersion))
            return &layout;
    return nullptr;
}

// Elements count from 1 and must lie wholly inside the field. In a field of 6 bytes with 2-byte
// elements, index 3 covers bytes 4 and 5, while index 4 would end at 8 and throws. The numeric
// accessors pass their own size, so a field too narrow for the type throws as well.
char* PastelRecord::at(std::string_view name, int index, int elementWidth) const
{
    const FieldSpec& f = m_layout->field(name);
    const int start = (index - 1) * elementWidth;
    if (index < 1 || elementWidth < 1 || start + elementWidth > f.width)
        throw std::out_of_range("element " + std::to_string(index) + " lies outside the field " + std::string(name));
    return m_data + f.offset + start;
}

// The result is a copy of the full field width, padding included, so later writes to the record do
// not change it.
QByteArray PastelRecord::bytes(std::string_view name) const
{
    const FieldSpec& f = m_layout->field(name);
    return QByteArray(m_data + f.offset, f.width);
}

QByteArray PastelRecord::element(std::string_view name, int index, int elementWidth) const
{
    return QByteArray(at(name, index, elementWidth), elementWidth);
}

QString PastelRecord::text(std::string_view name) const { return maker::FromAnsi(bytes(name)); }

QString PastelRecord::elementText(std::string_view name, int index, int elementWidth) const
{
    return maker::FromAnsi(element(name, index, elementWidth));
}

int16_t PastelRecord::int16(std::string_view name, int index) const
{
    // The Qt call reads from the bytes themselves, so the field may lie at an odd offset and the
    // host's byte order does not matter.
    return qFromLittleEndian<int16_t>(at(name, index, 2));
}

int32_t PastelRecord::int32(std::string_view name, int index) const
{
    return qFromLittleEndian<int32_t>(at(name, index, 4));
}

double PastelRecord::float64(std::string_view name, int index) const
{
    return qFromLittleEndian<double>(at(name, index, 8));
}

uint8_t PastelRecord::byte(std::string_view name) const { return uint8_t(*at(name, 1, 1)); }

QDate PastelRecord::date(std::string_view name) const { return PastelDateToDate(at(name, 1, 4)); }

void PastelRecord::setBytes(std::string_view name, const QByteArray& value)
{
    const FieldSpec& f = m_layout->field(name);
    // Clearing first keeps the tail of an older, longer value from surviving: 3 bytes put into a
    // field of 8 are followed by 5 zeros. A value longer than the field is cut at its width.
    std::memset(m_data + f.offset, 0, size_t(f.width));
    std::memcpy(m_data + f.offset, value.constData(), size_t(std::min<qsizetype>(value.size(), f.width)));
}

void PastelRecord::setText(std::string_view name, const QString& text)
{
    const FieldSpec& f = m_layout->field(name);
    StrToFixedField(text, m_data + f.offset, int16_t(f.width));
}

void PastelRecord::setElementText(std::string_view name, int index, int elementWidth, const QString& text)
{
    StrToFixedField(text, at(name, index, elementWidth), int16_t(elementWidth));
}

void PastelRecord::setInt16(std::string_view name, int16_t value, int index)
{
    qToLittleEndian(value, at(name, index, 2));
}

void PastelRecord::setInt32(std::string_view name, int32_t value, int index)
{
    qToLittleEndian(value, at(name, index, 4));
}

void PastelRecord::setFloat64(std::string_view name, double value, int index)
{
    qToLittleEndian(value, at(name, index, 8));
}

void PastelRecord::setByte(std::string_view name, uint8_t value) { *at(name, 1, 1) = char(value); }

// An invalid date is stored as four zero bytes, which date() reads back as 1980-01-01.
void PastelRecord::setDate(std::string_view name, const QDate& date, int index)
{
    const QByteArray bytes = DateToPastelDate(date);
    std::memcpy(at(name, index, 4), bytes.constData(), 4);
}

} // namespace pastel

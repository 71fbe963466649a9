#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace platform::report {

// A table of rows the report walks: a host dataset (registered by the program), a memory table,
// a template query or a virtual query. The report moves it with First/Next and reads values by
// field index; Open is called before the first walk of a run and Close after the run.
class Dataset {
public:
    virtual ~Dataset() = default;
    virtual void Open() {}
    virtual void Close() {}
    virtual QStringList FieldNames() const = 0;
    // Positions on the first row; false when there is none.
    virtual bool First() = 0;
    // Moves to the next row; false when there is none.
    virtual bool Next() = 0;
    virtual QVariant Value(int field) const = 0;

    // The index of a field, matched without regard to case; -1 when there is none.
    int FieldIndex(const QString& name) const;
};

// Rows held in memory, with an optional sort ("NAME, AMOUNT DESC").
class MemoryTable : public Dataset {
public:
    MemoryTable() = default;
    explicit MemoryTable(const QStringList& fields) : m_fields(fields) {}

    void SetFields(const QStringList& fields);
    void AppendRow(const QVariantList& values); // missing trailing values are null
    void Clear() { m_rows.clear(); m_position = 0; }
    int RowCount() const { return static_cast<int>(m_rows.size()); }
    // Orders the rows (stable) by the listed fields; raises ReportError for an unknown field.
    void Sort(const QString& orderBy);

    QStringList FieldNames() const override { return m_fields; }
    bool First() override;
    bool Next() override;
    QVariant Value(int field) const override;

private:
    QStringList m_fields;
    std::vector<QVariantList> m_rows;
    size_t m_position = 0;
};

} // namespace platform::report

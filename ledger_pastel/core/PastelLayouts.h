#pragma once
// Record layouts of the Pastel data files, field by field and by data version, and a view that
// reads and writes a record's fields by name through them.
//
//   const Layout* layout = LayoutOf(PastelFile::AccMasd, 8);
//   PastelRecord customer(buffer, *layout);
//   customer.setText("Description", "Abacus Traders");
//   double limit = customer.int32("CreditLimit");
#include "ledger_pastel/core/PastelFiles.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace pastel {

enum class FieldType { Bytes, Int16, Int32, Float32, Float64, Bool8 };

struct FieldSpec {
    const char* name;
    FieldType type;
    int offset;
    int width;
};

// One record layout: the data versions that use it, its length and its fields in offset order.
// A complete layout accounts for every byte of the record; the others name only the fields that
// the server reads (the rest of the record passes through unchanged).
class Layout {
public:
    PastelFile file;
    std::vector<int> versions; // layout versions; empty for a layout kept for other versions only
    int length = 0;
    bool complete = false;
    bool otherVersions = false; // also serves every version outside 1-9 and 17-20
    std::vector<FieldSpec> fields;

    bool uses(int dataVersion) const;
    const FieldSpec* find(std::string_view name) const;
    // Raises std::out_of_range naming the field and file when the layout lacks it.
    const FieldSpec& field(std::string_view name) const;
    // Once the fields are all there: find looks a name up by halves instead of field by field.
    void indexFields();

private:
    std::vector<uint16_t> m_byName; // the fields' places, by name
};

// Every distinct layout of the file, oldest first.
const std::vector<Layout>& LayoutsOf(PastelFile file);
// The layout of the file in that data version; nullptr when the version has none.
const Layout* LayoutOf(PastelFile file, int dataVersion);

// A record buffer seen through its layout. Texts are the workstation's 8-bit code page padded
// with blanks; dates are Pastel 4-byte dates. Array elements are counted from 1.
class PastelRecord {
public:
    PastelRecord(char* data, const Layout& layout) : m_data(data), m_layout(&layout) {}

    const Layout& layout() const { return *m_layout; }
    bool has(std::string_view name) const { return m_layout->find(name) != nullptr; }

    QByteArray bytes(std::string_view name) const;
    // Element `index` (from 1) of a field made of elements of elementWidth bytes.
    QByteArray element(std::string_view name, int index, int elementWidth) const;
    // The whole width as text (nothing trimmed).
    QString text(std::string_view name) const;
    QString elementText(std::string_view name, int index, int elementWidth) const;
    int16_t int16(std::string_view name, int index = 1) const;
    int32_t int32(std::string_view name, int index = 1) const;
    double float64(std::string_view name, int index = 1) const;
    uint8_t byte(std::string_view name) const;
    QDate date(std::string_view name) const;

    void setBytes(std::string_view name, const QByteArray& value); // cut or zero-filled to the width
    void setText(std::string_view name, const QString& text);      // blank-padded to the width
    void setElementText(std::string_view name, int index, int elementWidth, const QString& text);
    void setInt16(std::string_view name, int16_t value, int index = 1);
    void setInt32(std::string_view name, int32_t value, int index = 1);
    void setFloat64(std::string_view name, double value, int index = 1);
    void setByte(std::string_view name, uint8_t value);
    void setDate(std::string_view name, const QDate& date, int index = 1);

private:
    // Start of element `index` of elementWidth bytes; raises std::out_of_range outside the field.
    char* at(std::string_view name, int index, int elementWidth) const;

    char* m_data;
    const Layout* m_layout;
};

} // namespace pastel

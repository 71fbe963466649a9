#pragma once
#include "platform/com/ComTypes.h"

#include <QString>

namespace platform::com {

void VariantInit(VARIANT* value);
// Frees a text, releases an interface, and leaves VT_EMPTY.
HRESULT VariantClear(VARIANT* value);
// Clears the destination, then copies (a text is duplicated, an interface gets a reference).
HRESULT VariantCopy(VARIANT* destination, const VARIANT* source);

// Owns one VARIANT.
class Variant {
public:
    Variant() { VariantInit(&m_value); }
    explicit Variant(std::int32_t value);
    explicit Variant(const QString& text);
    explicit Variant(bool value);
    ~Variant() { VariantClear(&m_value); }
    Variant(const Variant& other);
    Variant& operator=(const Variant& other);

    VARIANT* get() { return &m_value; }
    const VARIANT& value() const { return m_value; }
    VARTYPE type() const { return m_value.vt; }

    // Conversions for the kinds a caller reads back; a kind that does not convert raises ComError.
    QString toText() const;
    std::int32_t toInt() const;
    double toDouble() const;
    bool toBool() const;

private:
    VARIANT m_value;
};

} // namespace platform::com

/*
 * Manages the contents of VARIANT values: clearing and copying them with the right ownership, and
 * converting them to plain types. The Variant class builds on the free functions, and its
 * destructor clears what it holds. A VARIANT must be initialised before it is cleared or copied
 * into, because its kind decides what is freed.
 */
#include "platform/com/Variant.h"

#include "platform/com/BStr.h"
#include "platform/com/ComError.h"
#include "platform/com/Interfaces.h"

#include <cstring>

namespace platform::com {

void VariantInit(VARIANT* value)
{
    std::memset(value, 0, sizeof *value);
    value->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* value)
{
    if (!value)
        return E_POINTER;
    switch (value->vt) {
    case VT_BSTR:
        SysFreeString(value->bstrVal);
        break;
    // Both kinds share the union's storage and begin with the IUnknown methods, so punkVal serves
    // for either.
    case VT_UNKNOWN:
    case VT_DISPATCH:
        if (value->punkVal)
            value->punkVal->Release();
        break;
    default:
        break;
    }
    // Emptying the value makes a second clear harmless.
    VariantInit(value);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* destination, const VARIANT* source)
{
    if (!destination || !source)
        return E_POINTER;
    // Copying onto itself must stop here, as the clear below would free the very content to be
    // copied.
    if (destination == source)
        return S_OK;
    VariantClear(destination);
    *destination = *source;
    switch (source->vt) {
    case VT_BSTR:
        // After the plain copy both variants point at the same text; this gives the destination
        // its own. Passing the length keeps zero characters inside the text.
        destination->bstrVal = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
        if (source->bstrVal && !destination->bstrVal) {
            VariantInit(destination);
            return E_OUTOFMEMORY;
        }
        break;
    case VT_UNKNOWN:
    case VT_DISPATCH:
        if (destination->punkVal)
            destination->punkVal->AddRef();
        break;
    default:
        break;
    }
    return S_OK;
}

// Delegating to the default constructor zeroes the reserved fields before the kind is set.
Variant::Variant(std::int32_t value) : Variant()
{
    m_value.vt = VT_I4;
    m_value.lVal = value;
}

Variant::Variant(const QString& text) : Variant()
{
    m_value.vt = VT_BSTR;
    m_value.bstrVal = BStrFromQString(text);
}

Variant::Variant(bool value) : Variant()
{
    m_value.vt = VT_BOOL;
    m_value.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

Variant::Variant(const Variant& other) : Variant()
{
    VariantCopy(&m_value, &other.m_value);
}

Variant& Variant::operator=(const Variant& other)
{
    VariantCopy(&m_value, &other.m_value);
    return *this;
}

QString Variant::toText() const
{
    // Dates, currency, error codes and interfaces have no text form here and raise.
    switch (m_value.vt) {
    case VT_EMPTY:
    case VT_NULL: return QString();
    case VT_BSTR: return QStringFromBStr(m_value.bstrVal);
    case VT_I2: return QString::number(m_value.iVal);
    case VT_I4: return QString::number(m_value.lVal);
    case VT_I8: return QString::number(m_value.llVal);
    case VT_UI1: return QString::number(m_value.bVal);
    case VT_R8: return QString::number(m_value.dblVal);
    case VT_BOOL: return m_value.boolVal ? QStringLiteral("True") : QStringLiteral("False");
    default: throw ComError(DISP_E_TYPEMISMATCH);
    }
}

std::int32_t Variant::toInt() const
{
    // VT_NULL raises here although toText reads it as empty; floating-point, date and currency
    // values raise too.
    switch (m_value.vt) {
    case VT_EMPTY: return 0;
    case VT_I2: return m_value.iVal;
    case VT_I4: return m_value.lVal;
    case VT_UI1: return m_value.bVal;
    // True becomes -1, the same number as VARIANT_TRUE.
    case VT_BOOL: return m_value.boolVal ? -1 : 0;
    case VT_I8:
        if (m_value.llVal >= INT32_MIN && m_value.llVal <= INT32_MAX)
            return static_cast<std::int32_t>(m_value.llVal);
        break;
    case VT_BSTR: {
        bool ok = false;
        // The text must be a whole number: " 42 " gives 42, while "4.5" raises.
        const int number = QStringFromBStr(m_value.bstrVal).trimmed().toInt(&ok);
        if (ok)
            return number;
        break;
    }
    default:
        break;
    }
    throw ComError(DISP_E_TYPEMISMATCH);
}

double Variant::toDouble() const
{
    switch (m_value.vt) {
    case VT_R8:
    case VT_DATE: return m_value.dblVal;
    // Currency is stored times 10000, so 12500 gives 1.25.
    case VT_CY: return static_cast<double>(m_value.llVal) / 10000.0;
    default: return toInt();
    }
}

bool Variant::toBool() const
{
    // Follows toInt, so a kind or text it refuses raises here as well; the text "0" is false.
    return toInt() != 0;
}

} // namespace platform::com

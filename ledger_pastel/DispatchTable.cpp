/*
 * Turns the arguments of a late-bound call into the C++ types a member takes, and puts out values
 * into the result VARIANT. DispArgs checks the count when built, and its readers then count from 0
 * in declaration order. A value that does not convert is thrown as ArgumentError, which
 * InvokeMember turns into an HRESULT and a position.
 */
#include "ledger_pastel/DispatchTable.h"

namespace pastel {

DispArgs::DispArgs(const DISPPARAMS* params, std::uint32_t expected) : m_params(params)
{
    // Null params count as no arguments.
    const std::uint32_t given = params ? params->cArgs : 0;
    if (given != expected)
        throw ArgumentError{DISP_E_BADPARAMCOUNT, 0};
}

// With three arguments, i = 0 reads rgvarg[2] and i = 2 reads rgvarg[0]. There is no range check,
// so i must be below the expected count.
const VARIANT& DispArgs::variant(std::uint32_t i) const { return m_params->rgvarg[m_params->cArgs - 1 - i]; }

Variant DispArgs::converted(std::uint32_t i) const
{
    Variant copy;
    VariantCopy(copy.get(), &variant(i));
    return copy;
}

short DispArgs::i16(std::uint32_t i) const
{
    try {
        const std::int32_t value = converted(i).toInt();
        if (value < -32768 || value > 32767)
            throw ArgumentError{DISP_E_TYPEMISMATCH, m_params->cArgs - 1 - i};
        return short(value);
    } catch (const std::runtime_error&) {
        throw ArgumentError{DISP_E_TYPEMISMATCH, m_params->cArgs - 1 - i};
    }
}

int DispArgs::i32(std::uint32_t i) const
{
    try {
        return converted(i).toInt();
    } catch (const std::runtime_error&) {
        throw ArgumentError{DISP_E_TYPEMISMATCH, m_params->cArgs - 1 - i};
    }
}

double DispArgs::date(std::uint32_t i) const
{
    const VARIANT& v = variant(i);
    // Both kinds hold a double in the same place of the union.
    if (v.vt == VT_DATE || v.vt == VT_R8)
        return v.date;
    throw ArgumentError{DISP_E_TYPEMISMATCH, m_params->cArgs - 1 - i};
}

VARIANT_BOOL DispArgs::boolean(std::uint32_t i) const
{
    try {
        return converted(i).toBool() ? VARIANT_TRUE : VARIANT_FALSE;
    } catch (const std::runtime_error&) {
        throw ArgumentError{DISP_E_TYPEMISMATCH, m_params->cArgs - 1 - i};
    }
}

BSTR DispArgs::text(std::uint32_t i) const
{
    try {
        // m_keep owns the BSTR until the DispArgs object is destroyed.
        m_keep.emplace_back(converted(i).toText());
        return m_keep.back().value().bstrVal;
    } catch (const std::runtime_error&) {
        throw ArgumentError{DISP_E_TYPEMISMATCH, m_params->cArgs - 1 - i};
    }
}

void SetResult(VARIANT* result, short value)
{
    VariantClear(result);
    result->vt = VT_I2;
    result->iVal = value;
}

// VARIANT_BOOL is a short too, so the unnamed bool serves only to pick this overload.
void SetResult(VARIANT* result, VARIANT_BOOL value, bool)
{
    VariantClear(result);
    result->vt = VT_BOOL;
    result->boolVal = value;
}

void SetResult(VARIANT* result, double value, VARTYPE type)
{
    VariantClear(result);
    result->vt = type;
    result->dblVal = value;
}

void SetResult(VARIANT* result, const VARIANT& value) { VariantCopy(result, &value); }

} // namespace pastel

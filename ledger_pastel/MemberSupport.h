#pragma once
// What the members of the server's automation objects share: texts in and out of variants.
#include "platform/com/BStr.h"
#include "platform/com/Variant.h"

#include <QString>

namespace pastel {

// The text of an in value, by the variant's text conversion.
inline QString TextOf(const platform::com::VARIANT& value)
{
    platform::com::Variant copy;
    platform::com::VariantCopy(copy.get(), &value);
    return copy.toText();
}

inline void GiveText(platform::com::VARIANT* out, const QString& text)
{
    platform::com::VariantClear(out);
    out->vt = platform::com::VT_BSTR;
    out->bstrVal = platform::com::BStrFromQString(text);
}

inline platform::com::VARIANT_BOOL Bool(bool value) { return value ? platform::com::VARIANT_TRUE : platform::com::VARIANT_FALSE; }

} // namespace pastel

// A member's out pointer must be given.
#define ZYN_OUT(pointer)                                                                                               \
    if (!(pointer))                                                                                                    \
        return platform::com::E_POINTER;

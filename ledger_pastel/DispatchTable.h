#pragma once
// Late binding for the server's dual interfaces: a table of members by name and dispatch
// identifier, each with an adapter that takes its arguments out of DISPPARAMS, calls the member
// through the interface and puts its out value into the result. A member that fails with an error
// text of the object comes back as DISP_E_EXCEPTION carrying that text.
#include "platform/com/BStr.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/Interfaces.h"
#include "platform/com/Variant.h"

#include <QString>

#include <functional>
#include <stdexcept>
#include <deque>
#include <vector>

namespace pastel {

using namespace platform::com;

// A wrong argument kind or count: Invoke answers it with the code given.
struct ArgumentError {
    HRESULT hr;
    std::uint32_t position;
};

// The arguments of one Invoke in declaration order (DISPPARAMS holds them in reverse).
class DispArgs {
public:
    DispArgs(const DISPPARAMS* params, std::uint32_t expected);

    const VARIANT& variant(std::uint32_t i) const;
    short i16(std::uint32_t i) const;
    int i32(std::uint32_t i) const;
    double date(std::uint32_t i) const;
    VARIANT_BOOL boolean(std::uint32_t i) const;
    BSTR text(std::uint32_t i) const; // valid while the arguments are

private:
    Variant converted(std::uint32_t i) const;

    const DISPPARAMS* m_params;
    mutable std::deque<Variant> m_keep;
};

// Out values into the result VARIANT.
void SetResult(VARIANT* result, short value);
void SetResult(VARIANT* result, VARIANT_BOOL value, bool isBool);
void SetResult(VARIANT* result, double value, VARTYPE type = VT_R8);
void SetResult(VARIANT* result, const VARIANT& value);

template <typename Object>
struct DispatchMember {
    const char16_t* name;
    DISPID id;
    std::uint16_t kind; // DISPATCH_METHOD, DISPATCH_PROPERTYGET or DISPATCH_PROPERTYPUT
    std::uint32_t argumentCount;
    std::function<HRESULT(Object&, const DispArgs&, VARIANT*)> call;
};

// The identifiers of the names (compared without regard to case); DISP_E_UNKNOWNNAME when the
// member is unknown (its id is then -1).
template <typename Object>
HRESULT IdsOfNames(const std::vector<DispatchMember<Object>>& table, OLECHAR** names, std::uint32_t count, DISPID* ids)
{
    if (!names || !ids || count == 0)
        return E_POINTER;
    const QString wanted = QString::fromUtf16(names[0]);
    ids[0] = -1;
    for (const DispatchMember<Object>& m : table)
        if (wanted.compare(QString::fromUtf16(m.name), Qt::CaseInsensitive) == 0) {
            ids[0] = m.id;
            break;
        }
    for (std::uint32_t i = 1; i < count; ++i)
        ids[i] = -1;
    return ids[0] == -1 || count > 1 ? DISP_E_UNKNOWNNAME : S_OK;
}

// Calls the member; errorText gives the object's text of a failure.
template <typename Object>
HRESULT InvokeMember(const std::vector<DispatchMember<Object>>& table, Object& object, DISPID id, std::uint16_t flags,
                     DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception, std::uint32_t* argError,
                     const std::function<QString()>& errorText)
{
    const DispatchMember<Object>* member = nullptr;
    for (const DispatchMember<Object>& m : table)
        if (m.id == id && (m.kind & flags))
            member = &m;
    if (!member)
        return DISP_E_MEMBERNOTFOUND;
    VARIANT scratch;
    VariantInit(&scratch);
    VARIANT* out = result ? result : &scratch;
    HRESULT hr;
    try {
        const DispArgs args(params, member->argumentCount);
        hr = member->call(object, args, out);
    } catch (const ArgumentError& e) {
        if (argError)
            *argError = e.position;
        hr = e.hr;
    }
    VariantClear(&scratch);
    if (SUCCEEDED(hr) || hr == DISP_E_TYPEMISMATCH || hr == DISP_E_BADPARAMCOUNT)
        return hr;
    if (exception) {
        *exception = EXCEPINFO{};
        exception->bstrSource = BStrFromQString(QStringLiteral("zyntbaccounts"));
        exception->bstrDescription = BStrFromQString(errorText());
        exception->scode = hr;
    }
    // The caller through Invoke has the text in its EXCEPINFO; none stays for the thread.
    ClearErrorInfo();
    return DISP_E_EXCEPTION;
}

} // namespace pastel

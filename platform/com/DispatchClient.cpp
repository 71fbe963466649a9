/*
 * Packs arguments for IDispatch::Invoke, makes the call and turns a failure into a ComError. The
 * three public functions differ only in the invoke kind they pass to the shared helper.
 */
#include "platform/com/DispatchClient.h"

#include "platform/com/BStr.h"
#include "platform/com/ComError.h"

#include <vector>

namespace platform::com {

namespace {

Variant invoke(IDispatch* object, DISPID member, std::uint16_t kind, const QList<Variant>& arguments)
{
    if (!object)
        throw ComError(E_POINTER);
    // COM passes the arguments last to first.
    std::vector<VARIANT> args(arguments.size());
    // Arguments a, b, c are stored as c, b, a.
    for (qsizetype i = 0; i < arguments.size(); ++i)
        args[args.size() - 1 - i] = arguments[i].value(); // borrowed: the list keeps ownership
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{args.data(), nullptr, static_cast<std::uint32_t>(args.size()), 0};
    // COM wants the new value of a property marked as a named argument with this reserved
    // identifier.
    if (kind == DISPATCH_PROPERTYPUT) {
        params.rgdispidNamedArgs = &named;
        params.cNamedArgs = 1;
    }
    Variant result;
    // Zeroed so that texts the server does not set stay null when they are read and freed below.
    EXCEPINFO exception{};
    std::uint32_t argError = 0;
    const HRESULT hr = object->Invoke(member, IID_NULL, 0, kind, &params,
                                      kind == DISPATCH_PROPERTYPUT ? nullptr : result.get(), &exception, &argError);
    // The description is copied before its BSTR is freed, and all three texts are freed before the
    // throw, so a failed call does not leak them.
    const QString description = QStringFromBStr(exception.bstrDescription);
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    if (FAILED(hr))
        throw ComError(hr, hr == DISP_E_EXCEPTION && !description.isEmpty() ? description : HResultText(hr));
    return result;
}

} // namespace

void PutProperty(IDispatch* object, DISPID member, const Variant& value)
{
    invoke(object, member, DISPATCH_PROPERTYPUT, {value});
}

Variant GetProperty(IDispatch* object, DISPID member, const QList<Variant>& arguments)
{
    return invoke(object, member, DISPATCH_PROPERTYGET, arguments);
}

Variant CallMethod(IDispatch* object, DISPID member, const QList<Variant>& arguments)
{
    return invoke(object, member, DISPATCH_METHOD, arguments);
}

} // namespace platform::com

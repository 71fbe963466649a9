#pragma once
#include "platform/com/Interfaces.h"
#include "platform/com/Variant.h"

#include <QList>

namespace platform::com {

// Late-bound calls on a dual interface by dispatch identifier. A failed call raises ComError with
// the server's exception text when it gave one, else the text of the result code.
void PutProperty(IDispatch* object, DISPID member, const Variant& value);
Variant GetProperty(IDispatch* object, DISPID member, const QList<Variant>& arguments = {});
Variant CallMethod(IDispatch* object, DISPID member, const QList<Variant>& arguments = {});

} // namespace platform::com

/*
 * Lets an automation client set up, show and read a record-picking dialog, either through the
 * interface or by name and identifier. The window and the last pick are statics shared by the
 * whole process, so two finder objects work on the same dialog. CreateFinder must come first, then
 * the setters, which write straight into the window's options, then FinderDisplay, which blocks,
 * keeps the pick and destroys the window. The result can be read afterwards for as long as needed.
 * Exceptions are turned into E_FAIL with a stored text, which the late-bound route passes on.
 */
#include "ledger_pastel/zynPastelFinder.h"

#include "ledger_pastel/DispatchTable.h"
#include "ledger_pastel/finder/TfrmzynFinderClass.h"
#include "ledger_pastel/zynTBPastel.h"
#include "platform/com/ErrorInfo.h"

#include <QApplication>

#include <memory>
#include <stdexcept>

namespace pastel {

namespace {

// The one finder window of the process, and the last pick, which outlives it.
std::unique_ptr<TfrmzynFinderClass>& FinderWindow()
{
    // An empty pointer is the sign that no finder exists; the setters, FinderDisplay and the tests
    // for a window rely on it.
    static std::unique_ptr<TfrmzynFinderClass> window;
    return window;
}

// Cleared by CreateFinder and set by FinderDisplay. FinderClose leaves it alone, so a pick stays
// readable after closing.
QString& LastPick()
{
    static QString pick;
    return pick;
}

// Throws when there is no window, so call it only inside Guard. The reference belongs to the
// window and must not be kept past a reset.
FinderOptions& Options()
{
    if (!FinderWindow())
        throw std::runtime_error("The finder window has not been created (CreateFinder).");
    return FinderWindow()->Options();
}

// Any value other than zero counts as true, so a client passing 1 gets the same as VARIANT_TRUE,
// which is -1.
bool On(VARIANT_BOOL value) { return value != VARIANT_FALSE; }

} // namespace

// The counter is shared with TzynTBPastel and covers both kinds of object.
TzynPastelFinder::TzynPastelFinder() { ++LiveObjects(); }
TzynPastelFinder::~TzynPastelFinder() { --LiveObjects(); }

platform::com::ULONG TzynPastelFinder::AddRef() { return ++m_refs; }

platform::com::ULONG TzynPastelFinder::Release()
{
    // The count is kept in a local because m_refs no longer exists once the object has deleted
    // itself.
    const platform::com::ULONG left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

HRESULT TzynPastelFinder::QueryInterface(const IID& iid, void** object)
{
    if (!object)
        return E_POINTER;
    // The three identifiers get the same pointer, which also satisfies COM's rule that asking for
    // IUnknown gives one fixed identity.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IzynPastelFinder) {
        *object = static_cast<IzynPastelFinder*>(this);
        // The pointer handed out is a new reference, which the caller must release.
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// A count of 0 tells clients there is no type information, in line with GetTypeInfo answering
// E_NOTIMPL.
HRESULT TzynPastelFinder::GetTypeInfoCount(std::uint32_t* count)
{
    if (!count)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT TzynPastelFinder::GetTypeInfo(std::uint32_t, LCID, void**) { return E_NOTIMPL; }

// Runs a member's body and keeps exceptions from crossing the COM boundary. The text goes two
// ways: to the thread's error info for early-bound callers and to m_failure for Invoke.
template <typename Body>
HRESULT TzynPastelFinder::Guard(Body body)
{
    try {
        body();
        return S_OK;
    } catch (const std::exception& e) {
        m_failure = QString::fromUtf8(e.what());
        platform::com::SetErrorInfo(QString::fromUtf16(ledger::ProgID_zynPastelFinder), m_failure);
        return E_FAIL;
    }
}

// The setters below differ only in option and conversion. Options() is called inside the guarded
// body, so a setter without a window returns E_FAIL and does not throw.
#define ZYN_FLAG(member, field)                                                                                        \
    HRESULT TzynPastelFinder::member(VARIANT_BOOL value)                                                               \
    {                                                                                                                  \
        return Guard([&] { Options().field = On(value); });                                                            \
    }
#define ZYN_NUMBER(member, field)                                                                                      \
    HRESULT TzynPastelFinder::member(int value)                                                                        \
    {                                                                                                                  \
        return Guard([&] { Options().field = value; });                                                                \
    }
#define ZYN_TEXT(member, field)                                                                                        \
    HRESULT TzynPastelFinder::member(BSTR value)                                                                       \
    {                                                                                                                  \
        return Guard([&] { Options().field = QStringFromBStr(value); });                                               \
    }

// put_LoadFields and put_LoadAll write the same option, LoadAll, so whichever is called last
// decides.
ZYN_FLAG(put_LoadFields, LoadAll)
ZYN_FLAG(put_incExclPrice, incExclPrice)
ZYN_FLAG(put_incInclPrice, incInclPrice)
ZYN_TEXT(put_StoragePath, StoragePath)
ZYN_FLAG(put_exclBlocked, exclBlocked)
ZYN_NUMBER(put_FindType, FindType)
ZYN_FLAG(put_LoadAll, LoadAll)
ZYN_TEXT(put_AccountNo, AccountNo)
ZYN_FLAG(put_ExcZeroDocument, ExcZeroDocument)
ZYN_FLAG(put_SuppressMoney, SuppressMoney)
ZYN_NUMBER(put_DocumentType, DocumentType)
ZYN_NUMBER(put_DocumentType01, DocumentType01)
ZYN_FLAG(put_IncludeStock, IncludeStock)
ZYN_TEXT(put_StockStore, StockStore)
ZYN_NUMBER(put_Ordertype, Ordertype)
ZYN_NUMBER(put_FinancialCode, FinancialCode)
ZYN_FLAG(put_Segment, Segment)
ZYN_NUMBER(put_SegStart, SegStart)
ZYN_NUMBER(put_SegLength, SegLength)
ZYN_FLAG(put_ShowCreate, ShowCreate)
ZYN_FLAG(put_ItemDescOrder, ItemDescOrder)

HRESULT TzynPastelFinder::CreateFinder()
{
    return Guard([] {
        // Widgets need a QApplication; a plain QCoreApplication is not enough. The cast gives null
        // both for the wrong kind and for none at all.
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            throw std::runtime_error("The record finder needs the program's application object to show its window.");
        // Starts from default options, so settings made on an earlier window are lost. The old
        // pick is cleared only after the new window has been built.
        FinderWindow() = std::make_unique<TfrmzynFinderClass>(FinderOptions{});
        LastPick().clear();
    });
}

// Hands out a fresh string which the caller must free; it is empty when nothing has been picked.
HRESULT TzynPastelFinder::get_FinderResult(BSTR* value)
{
    if (!value)
        return E_POINTER;
    *value = BStrFromQString(LastPick());
    return S_OK;
}

HRESULT TzynPastelFinder::FinderDisplay()
{
    return Guard([] {
        // Without a window this succeeds quietly and keeps the last pick.
        if (!FinderWindow())
            return;
        // Runs the dialog modally, so the call returns to the client only when the user has
        // finished.
        FinderWindow()->exec();
        // The result has to be copied before the reset below destroys the window that holds it.
        LastPick() = FinderWindow()->FinderResult();
        FinderWindow().reset(); // the window frees itself when it closes
    });
}

HRESULT TzynPastelFinder::FinderClose()
{
    // Resetting an empty pointer does nothing, so closing twice or after FinderDisplay is
    // harmless.
    return Guard([] { FinderWindow().reset(); });
}

namespace {

using F = TzynPastelFinder;
using Member = DispatchMember<F>;
constexpr std::uint16_t Put = DISPATCH_PROPERTYPUT;

// These wrap a member for the dispatch table, taking its single value from argument 0 in the type
// the member expects. They capture nothing, so the table can stay static.
#define ZYN_PUT_FLAG(m) [](F& o, const DispArgs& a, VARIANT*) { return o.m(a.boolean(0)); }
#define ZYN_PUT_NUMBER(m) [](F& o, const DispArgs& a, VARIANT*) { return o.m(a.i32(0)); }
#define ZYN_PUT_TEXT(m) [](F& o, const DispArgs& a, VARIANT*) { return o.m(a.text(0)); }
#define ZYN_CALL(m) [](F& o, const DispArgs&, VARIANT*) { return o.m(); }

// Serves both GetIDsOfNames and Invoke, so a name and its identifier cannot drift apart.
// Identifiers follow the interface's slot order from 201; clients may have stored them, so do not
// renumber.
const std::vector<Member>& Members()
{
    static const std::vector<Member> members{
        {u"LoadFields", 201, Put, 1, ZYN_PUT_FLAG(put_LoadFields)},
        {u"incExclPrice", 202, Put, 1, ZYN_PUT_FLAG(put_incExclPrice)},
        {u"incInclPrice", 203, Put, 1, ZYN_PUT_FLAG(put_incInclPrice)},
        {u"StoragePath", 204, Put, 1, ZYN_PUT_TEXT(put_StoragePath)},
        {u"exclBlocked", 205, Put, 1, ZYN_PUT_FLAG(put_exclBlocked)},
        {u"FindType", 206, Put, 1, ZYN_PUT_NUMBER(put_FindType)},
        {u"LoadAll", 207, Put, 1, ZYN_PUT_FLAG(put_LoadAll)},
        {u"AccountNo", 208, Put, 1, ZYN_PUT_TEXT(put_AccountNo)},
        {u"ExcZeroDocument", 209, Put, 1, ZYN_PUT_FLAG(put_ExcZeroDocument)},
        {u"SuppressMoney", 210, Put, 1, ZYN_PUT_FLAG(put_SuppressMoney)},
        {u"DocumentType", 211, Put, 1, ZYN_PUT_NUMBER(put_DocumentType)},
        {u"DocumentType01", 212, Put, 1, ZYN_PUT_NUMBER(put_DocumentType01)},
        {u"IncludeStock", 213, Put, 1, ZYN_PUT_FLAG(put_IncludeStock)},
        {u"StockStore", 214, Put, 1, ZYN_PUT_TEXT(put_StockStore)},
        {u"Ordertype", 215, Put, 1, ZYN_PUT_NUMBER(put_Ordertype)},
        {u"FinancialCode", 216, Put, 1, ZYN_PUT_NUMBER(put_FinancialCode)},
        {u"Segment", 217, Put, 1, ZYN_PUT_FLAG(put_Segment)},
        {u"SegStart", 218, Put, 1, ZYN_PUT_NUMBER(put_SegStart)},
        {u"SegLength", 219, Put, 1, ZYN_PUT_NUMBER(put_SegLength)},
        {u"ShowCreate", 220, Put, 1, ZYN_PUT_FLAG(put_ShowCreate)},
        {u"ItemDescOrder", 221, Put, 1, ZYN_PUT_FLAG(put_ItemDescOrder)},
        {u"CreateFinder", 222, DISPATCH_METHOD, 0, ZYN_CALL(CreateFinder)},
        {u"FinderResult", 223, DISPATCH_PROPERTYGET | DISPATCH_METHOD, 0,
         [](F& o, const DispArgs&, VARIANT* r) {
             BSTR text = nullptr;
             const HRESULT hr = o.get_FinderResult(&text);
             // The old content is released before the new string goes in. From here the variant
             // owns the string, and the client frees it with the variant.
             VariantClear(r);
             r->vt = VT_BSTR;
             r->bstrVal = text;
             return hr;
         }},
        {u"FinderDisplay", 224, DISPATCH_METHOD, 0, ZYN_CALL(FinderDisplay)},
        {u"FinderClose", 225, DISPATCH_METHOD, 0, ZYN_CALL(FinderClose)},
    };
    return members;
}

} // namespace

HRESULT TzynPastelFinder::GetIDsOfNames(const IID&, OLECHAR** names, std::uint32_t count, LCID, DISPID* ids)
{
    return IdsOfNames(Members(), names, count, ids);
}

// The failure text is passed as a function, so it is read after the member has run and gives that
// call's message, not an earlier one.
HRESULT TzynPastelFinder::Invoke(DISPID member, const IID&, LCID, std::uint16_t flags, DISPPARAMS* params,
                                 VARIANT* result, EXCEPINFO* exception, std::uint32_t* argError)
{
    return InvokeMember(Members(), *this, member, flags, params, result, exception, argError,
                        [this] { return lastFailure(); });
}

} // namespace pastel

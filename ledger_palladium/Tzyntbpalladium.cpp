/*
 * Puts a COM face on the ledger core held in m_core. A caller comes in early bound, straight to a
 * member method, or late bound through Invoke, which finds the row in kMembers, unpacks the
 * arguments and calls that same method. The methods turn COM values into Qt ones, run the core
 * inside Guard and write the answer through an out pointer. Guard turns an exception into E_FAIL
 * and leaves its text in m_exceptionText, which Invoke clears before a call and reports after it.
 * Open, step and field calls share the one core, so their order matters.
 */
#include "ledger_palladium/Tzyntbpalladium.h"

#include "maker/AnsiText.h"
#include "platform/com/BStr.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/Variant.h"

#include <QDateTime>

#include <cmath>
#include <stdexcept>

namespace palladium {

using namespace platform::com;

// Counts the live objects of this class over all threads; the constructor raises it and the
// destructor lowers it.
std::atomic<int> Tzyntbpalladium::s_objects{0};

namespace {

// An argument of Invoke of a kind the member does not take.
struct TypeMismatch : std::runtime_error {
    // It derives from std::runtime_error, so where it is thrown decides the answer: from an
    // argument helper it reaches Invoke and becomes DISP_E_TYPEMISMATCH, while inside Guard it is
    // caught as an ordinary exception and becomes E_FAIL with this text.
    TypeMismatch() : std::runtime_error("type mismatch") {}
};

// Day zero of an OLE date, from which both conversions below count.
const QDateTime& OleEpoch()
{
    // Held in UTC, where a day has exactly 24 hours; in local time a change to summer time would
    // shift the result by an hour.
    static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    return epoch;
}

// Turns days since the epoch, with the time as a fraction, into a local date and time: 1.5 gives
// 31 December 1899, 12:00.
QDateTime FromOleDate(double date)
{
    // A day has 86400000 milliseconds. Rounding, not cutting, keeps a fraction that binary cannot
    // hold exactly from losing a millisecond.
    const QDateTime utc = OleEpoch().addMSecs(std::llround(date * 86400000.0));
    // Takes over the date and clock reading as they stand and labels them local; no time zone
    // shift is applied.
    return QDateTime(utc.date(), utc.time());
}

// The reverse of FromOleDate: 2 January 1900, 06:00 gives 3.25.
double ToOleDate(const QDateTime& value)
{
    // An invalid date becomes 0, which a reader of the number sees as 30 December 1899.
    if (!value.isValid())
        return 0;
    // The clock reading is labelled UTC to match the epoch, so the difference holds no zone offset
    // or summer time.
    return double(OleEpoch().msecsTo(QDateTime(value.date(), value.time(), Qt::UTC))) / 86400000.0;
}

// A null pointer gives a null string, so a setter called with null passes on an empty text instead
// of reading through the pointer.
QString Text(const char* text) { return text ? maker::FromAnsi(QByteArray(text)) : QString(); }

// The text in the code page; a character it cannot hold becomes "?" (error texts come from drivers).
QByteArray AnsiOf(const QString& text)
{
    try {
        return maker::ToAnsi(text);
    } catch (const std::exception&) {
        return text.toLatin1(); // as said above: the error text still reaches the caller, with "?"
    }
}

// VARIANT_TRUE is -1 with all bits set, not 1, so a C++ bool must be mapped and not just cast.
VARIANT_BOOL Bool(bool value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }

// Makes out a string variant, also for an empty text.
void SetText(VARIANT* out, const QString& text)
{
    // VariantInit does not free what out held before, so the caller must pass a variant that owns
    // nothing.
    VariantInit(out);
    out->vt = VT_BSTR;
    // The string now belongs to the variant; whoever receives it frees it with VariantClear.
    out->bstrVal = BStrFromQString(text);
}

// An empty variant for no value, a text otherwise.
void SetVariant(VARIANT* out, const QVariant& value)
{
    // No value leaves VT_EMPTY, which a caller can tell from a text. Anything else goes out as
    // text, so a number 15 arrives as "15".
    if (value.isNull())
        VariantInit(out);
    else
        SetText(out, value.toString());
}

// Turns a COM argument into the QVariant the core takes. It is called from the member methods
// inside Guard, so a kind it refuses ends there as E_FAIL.
QVariant FromVariant(const VARIANT* value)
{
    // A missing pointer, VT_EMPTY and VT_NULL all become an invalid QVariant, so the core cannot
    // tell them apart.
    if (!value)
        return {};
    switch (value->vt) {
    case VT_EMPTY:
    case VT_NULL: return {};
    // The integer kinds of up to 32 bits all become int, so the core meets one type for them; only
    // VT_I8 needs the wider one.
    case VT_I2: return int(value->iVal);
    case VT_I4: return int(value->lVal);
    case VT_I8: return qint64(value->llVal);
    case VT_UI1: return int(value->bVal);
    case VT_R8: return value->dblVal;
    // Currency is a whole number of ten-thousandths: a stored 123400 becomes 12.34.
    case VT_CY: return double(value->llVal) / 10000.0;
    // Every value other than VARIANT_FALSE counts as true, so a caller that sends 1 instead of -1
    // is understood.
    case VT_BOOL: return value->boolVal != VARIANT_FALSE;
    case VT_DATE: return FromOleDate(value->date);
    case VT_BSTR: return QStringFromBStr(value->bstrVal);
    // Arrays and values passed by reference carry an extra flag in vt, match no case above and end
    // here too.
    default: throw TypeMismatch();
    }
}

// Invoke's arguments in their declared order (COM passes them last first).
struct Args {
    // Borrowed from Invoke's caller; an Args must not outlive the call.
    const DISPPARAMS* params;
    // With three arguments, at(0) reads rgvarg[2] and at(2) reads rgvarg[0]. The index is not
    // checked here; Invoke compares the count with the member's row before any helper runs.
    const VARIANT& at(int i) const { return params->rgvarg[params->cArgs - 1 - std::uint32_t(i)]; }
};

// Takes a string argument as bytes in the code page, the form the early-bound methods expect.
// Numbers are refused, not converted.
QByteArray AnsiArg(const Args& args, int i)
{
    if (args.at(i).vt != VT_BSTR)
        throw TypeMismatch();
    // A text the code page cannot hold makes ToAnsi throw. That happens before the method's Guard
    // is entered, so Invoke's own catch reports it.
    return maker::ToAnsi(QStringFromBStr(args.at(i).bstrVal));
}

// Accepts the two signed integer kinds and widens the 16-bit one; a real number or a text is a
// type mismatch, so nothing is rounded unseen.
std::int32_t IntArg(const Args& args, int i)
{
    const VARIANT& v = args.at(i);
    if (v.vt == VT_I4)
        return v.lVal;
    if (v.vt == VT_I2)
        return v.iVal;
    throw TypeMismatch();
}

double DoubleArg(const Args& args, int i)
{
    const VARIANT& v = args.at(i);
    // A date is stored as a double in the same place of the union, so dblVal reads either kind.
    if (v.vt == VT_R8 || v.vt == VT_DATE)
        return v.dblVal;
    // A caller that passes a whole amount often sends an integer; each 32-bit integer fits a
    // double exactly.
    if (v.vt == VT_I4)
        return v.lVal;
    throw TypeMismatch();
}

// A date may come as VT_DATE or as the plain number of days, so the rules for a double serve
// unchanged.
double DateArg(const Args& args, int i) { return DoubleArg(args, i); }

// Strict about the kind: an integer 1 is refused, not read as true. The raw value is passed on,
// and the method compares it with VARIANT_FALSE.
VARIANT_BOOL BoolArg(const Args& args, int i)
{
    if (args.at(i).vt != VT_BOOL)
        throw TypeMismatch();
    return args.at(i).boolVal;
}

// Points into the caller's argument array without looking at the kind; FromVariant judges that
// later, inside the method.
const VARIANT* VariantArg(const Args& args, int i) { return &args.at(i); }

// Hands a member's answer to Invoke's caller.
HRESULT Give(VARIANT* result, const Variant& value)
{
    // A late-bound caller may ignore the answer and pass null; the member has run by then, so this
    // is a success.
    if (!result)
        return S_OK;
    // The caller's variant may hold random bytes, and VariantCopy would try to free them;
    // VariantInit makes it empty first.
    VariantInit(result);
    return VariantCopy(result, &value.value());
}

// Serves doubles and dates alike, as both sit in dblVal; only the type mark tells the receiver
// whether 1.5 is a number or noon on 31 December 1899.
HRESULT GiveReal(VARIANT* result, VARTYPE type, double value)
{
    if (result) {
        VariantInit(result);
        result->vt = type;
        result->dblVal = value;
    }
    return S_OK;
}

HRESULT GiveDouble(VARIANT* result, double value) { return GiveReal(result, VT_R8, value); }
HRESULT GiveDate(VARIANT* result, double value) { return GiveReal(result, VT_DATE, value); }

// One row of the dispatch table: how a late-bound call is recognised, checked and passed on.
struct Member {
    DISPID id;
    const char* name;
    // A single DISPATCH_ flag, which Invoke tests against the flags of the call.
    std::uint16_t kind;
    // The exact number of arguments; there are no optional ones, and Args::at relies on this
    // number being right.
    std::uint32_t arguments;
    // Holds a lambda without captures, which converts to a plain function pointer; it therefore
    // gets the object as self.
    HRESULT (*call)(Tzyntbpalladium& self, const Args& args, VARIANT* result);
};

// The members by dispatch identifier, as IDispatch reaches them.
const Member kMembers[] = {
    {201, "sqlServer", DISPATCH_PROPERTYPUT, 1, [](Tzyntbpalladium& self, const Args& args, VARIANT*) -> HRESULT {
         // The bytes need a name of their own: constData() points into a0, which has to live until
         // the method returns. The result is not used, as a property put has no answer.
         const QByteArray a0 = AnsiArg(args, 0); return self.Set_sqlServer(a0.constData());
     }},
    {202, "sqlPortNo", DISPATCH_PROPERTYPUT, 1, [](Tzyntbpalladium& self, const Args& args, VARIANT*) -> HRESULT {
         // IntArg may throw before the method is entered, so a port sent as text leaves the core
         // untouched.
         return self.Set_sqlPortNo(IntArg(args, 0));
     }},
    {203, "sqlUsername", DISPATCH_PROPERTYPUT, 1, [](Tzyntbpalladium& self, const Args& args, VARIANT*) -> HRESULT {
         const QByteArray a0 = AnsiArg(args, 0); return self.Set_sqlUsername(a0.constData());
     }},
    {204, "sqlPassword", DISPATCH_PROPERTYPUT, 1, [](Tzyntbpalladium& self, const Args& args, VARIANT*) -> HRESULT {
         const QByteArray a0 = AnsiArg(args, 0); return self.Set_sqlPassword(a0.constData());
     }},
    {205, "sqlCompanyDB", DISPATCH_PROPERTYPUT, 1, [](Tzyntbpalladium& self, const Args& args, VARIANT*) -> HRESULT {
         const QByteArray a0 = AnsiArg(args, 0); return self.Set_sqlCompanyDB(a0.constData());
     }},
    {206, "palDataversion", DISPATCH_PROPERTYGET, 0, [](Tzyntbpalladium& self, const Args&, VARIANT* result) -> HRESULT {
         // The pattern of the reading rows: a local receives the answer, a failed code goes
         // straight back, and the caller's result is written only on success.
         std::int32_t out = 0; const HRESULT hr = self.Get_palDataversion(&out); return FAILED(hr) ? hr : Give(result, Variant(out));
     }},
    {207, "sqlError", DISPATCH_PROPERTYGET, 0, [](Tzyntbpalladium& self, const Args&, VARIANT* result) -> HRESULT {
         // out points at bytes the object keeps, so it is decoded into a string at once and is not
         // freed here.
         char* out = nullptr; const HRESULT hr = self.Get_sqlError(&out); return FAILED(hr) ? hr : Give(result, Variant(maker::FromAnsi(QByteArray(out))));
     }},
    {208, "palOpenCustomerList", DISPATCH_METHOD, 0, [](Tzyntbpalladium& self, const Args&, VARIANT* result) -> HRESULT {
         // VARIANT_BOOL is a 16-bit integer; comparing it gives a real bool, so that the Variant
         // is built from a truth value and not from the number -1.
         VARIANT_BOOL out = VARIANT_FALSE; const HRESULT hr = self.palOpenCustomerList(&out); return FAILED(hr) ? hr : Give(result, Variant(out != VARIANT_FALSE));
     }},
    {209, "palCloseCustomerList", DISPATCH_METHOD, 0, [](Tzyntbpalladium& self, const Args&, VARIANT* result) -> HRESULT {
         VARIANT_BOOL out = VARIANT_FALSE; const HRESULT hr = self.palCloseCustomerList(&out); return FAILED(hr) ? hr : Give(result, Variant(out != VARIANT_FALSE));
     }},
    {210, "palFirstRecord", DISPATCH_METHOD, 0, [](Tzyntbpalladium& self, const Args&, VARIANT* result) -> HRESULT {
         VARIANT_BOOL out = VARIANT_FALSE; const HRESULT hr = self.palFirstRecord(&out); return FAILED(hr) ? hr : Give(result, Variant(out != VARIANT_FALSE));
     }},
    {211, "palnextRecord", DISPATCH_METHOD, 0, [](Tzyntbpalladium& self, const Args&, VARIANT* result) -> HRESULT {
         VARIANT_BOOL out = VARIANT_FALSE; const HRESULT hr = self.palnextRecord(&out); return FAILED(hr) ? hr : Give(result, Variant(out != VARIANT_FALSE));
     }},
    {212, "palCustomerAct", DISPATCH_PROPERTYGET, 0, [](Tzyntbpalladium& self, const Args&, VARIANT* result) -> HRESULT {
         // The local Variant is filled through get() and owns the string; Give copies it for the
         // caller, and the local one is released on leaving.
         Variant out; const HRESULT hr = self.Get_palCustomerAct(out.get()); return FAILED(hr) ? hr : Give(result, out);
     }},
    {213, "palCustomerStreet1", DISPATCH_PROPERTYGET, 0, [](Tzyntbpalladium& self, const Args&, VARIANT* result) -> HRESULT {
         Variant out; const HRESULT hr = self.Get_palCustomerStreet1(out.get()); return FAILED(hr) ? hr : Give(result, out);
     }},
    {214, "palCustomerStreet2", DISPATCH_PROPERTYGET, 0, [](Tzyntbpalladium& self, const Args&, VARIANT* result) -> HRESULT {
         Variant out; const HRESULT hr = self.Get_palCustomerStreet2(out.get()); return FAILED(hr) ? hr : Give(result, out);
     }},
    {215, "palCustomerCity", DISPATCH_PROPERTYGET, 0, [](Tzyntbpalladium& self, const Args&, VARIANT* result) -> HRESULT {
         Variant out; const HRESULT hr = self.Get_palCustomerCity(out.get()); return FAILED(hr) ? hr : Give(result, out);
     }},
    {216, "palCustomerProvince", DISPATCH_PROPERTYGET, 0, [](Tzyntbpalladium& self, const Args&, VARIANT* result) -> HRESULT {
         Variant out; const HRESULT hr = self.Get_palCustomerProvince(out.get()); return FAILED(hr) ? hr : Give(result, out);
     }},
    {217, "palCustomerPostal", DISPATCH_PROPERTYGET, 0, [](Tzyntbpalladium& self, const Args&, VARIANT* result) -> HRESULT {
         Variant out; const HRESULT hr = self.Get_palCustomerPostal(out.get()); return FAILED(hr) ? hr : Give(result, out);
     }},
    {218, "palCustomerPhone", DISPATCH_PROPERTYGET, 0, [](Tzyntbpalladium& self, const Args&, VARIANT* result) -> HRESULT {
         Variant out; const HRESULT hr = self.Get_palCustomerPhone(out.get()); return FAILED(hr) ? hr : Give(result, out);
     }},
    {219, "palCustomerCellPhone", DISPATCH_PROPERTYGET, 0, [](Tzyntbpalladium& self, const Args&, VARIANT* result) -> HRESULT {
         Variant out; const HRESULT hr = self.Get_palCustomerCellPhone(out.get()); return FAILED(hr) ? hr : Give(result, out);
     }},
    {220, "palCustomerFax", DISPATCH_PROPERTYGET, 0, [](Tzyntbpalladium& self, const Args&, VARIANT* result) -> HRESULT {
         Variant out; const HRESULT hr = self.Get_palCustomerFax(out.get()); return FAILED(hr) ? hr : Give(result, out);
     }},
    {221, "palCustomerEmail", DISPATCH_PROPERTYGET, 0, [](Tzyntbpalladium& self, const Args&, VARIANT* result) -> HRESULT {
         Variant out; const HRESULT hr = self.Get_palCustomerEmail(out.get()); return FAILED(hr) ? hr : Give(result, out);
     }},
    {222, "palCustomerVAT", DISPATCH_PROPERTYGET, 0, [](Tzyntbpalladium& self, const Args&, VARIANT* result) -> HRESULT {
         Variant out; const HRESULT hr = self.Get_palCustomerVAT(out.get()); return FAILED(hr) ? hr : Give(result, out);
     }},
    {223, "palCustomerContact", DISPATCH_PROPERTYGET, 0, [](Tzyntbpalladium& self, const Args&, VARIANT* result) -> HRESULT {
         Variant out; const HRESULT hr = self.Get_palCustomerContact(out.get()); return FAILED(hr) ? hr : Give(result, out);
     }},
    {224, "palCustomerName", DISPATCH_PROPERTYGET, 0, [](Tzyntbpalladium& self, const Args&, VARIANT* result) -> HRESULT {
         Variant out; const HRESULT hr = self.Get_palCustomerName(out.get()); return FAILED(hr) ? hr : Give(result, out);
     }},
    {225, "palCustomerCountry", DISPATCH_PROPERTYGET, 0, [](Tzyntbpalladium& self, const Args&, VARIANT* result) -> HRESULT {
         Variant out; const HRESULT hr = self.Get_palCustomerCountry(out.get()); return FAILED(hr) ? hr : Give(result, out);
     }},
    {226, "palCustomerEmailInv", DISPATCH_PROPERTYGET, 0, [](Tzyntbpalladium& self, const Args&, VARIANT* result) -> HRESULT {
         Variant out; const HRESULT hr = self.Get_palCustomerEmailInv(out.get()); return FAILED(hr) ? hr : Give(result, out);
     }},
    {227, "palCustomerEmailStat", DISPATCH_PROPERTYGET, 0, [](Tzyntbpalladium& self, const Args&, VARIANT* result) -> HRESULT {
         Variant out; const HRESULT hr = self.Get_palCustomerEmailStat(out.get()); return FAILED(hr) ? hr : Give(result, out);
     }},
    {228, "palCustomeruid", DISPATCH_PROPERTYGET, 0, [](Tzyntbpalladium& self, const Args&, VARIANT* result) -> HRESULT {
         Variant out; const HRESULT hr = self.Get_palCustomeruid(out.get()); return FAILED(hr) ? hr : Give(result, out);
     }},
    {229, "palCustomerInactive", DISPATCH_PROPERTYGET, 0, [](Tzyntbpalladium& self, const Args&, VARIANT* result) -> HRESULT {
         VARIANT_BOOL out = VARIANT_FALSE; const HRESULT hr = self.Get_palCustomerInactive(&out); return FAILED(hr) ? hr : Give(result, Variant(out != VARIANT_FALSE));
     }},
    {230, "palOpenGL", DISPATCH_METHOD, 0, [](Tzyntbpalladium& self, const Args&, VARIANT* result) -> HRESULT {
         VARIANT_BOOL out = VARIANT_FALSE; const HRESULT hr = self.palOpenGL(&out); return FAILED(hr) ? hr : Give(result, Variant(out != VARIANT_FALSE));
     }},
    {231, "palCloseGL", DISPATCH_METHOD, 0, [](Tzyntbpalladium& self, const Args&, VARIANT* result) -> HRESULT {
         VARIANT_BOOL out = VARIANT_FALSE; const HRESULT hr = self.palCloseGL(&out); return FAILED(hr) ? hr : Give(result, Variant(out != VARIANT_FALSE));
     }},
    {232, "palGLAccount", DISPATCH_PROPERTYGET, 0, [](Tzyntbpalladium& self, const Args&, VARIANT* result) -> HRESULT {
         Variant out; const HRESULT hr = self.Get_palGLAccount(out.get()); return FAILED(hr) ? hr : Give(result, out);
     }},
    {233, "palGLDetails", DISPATCH_PROPERTYGET, 0, [](Tzyntbpalladium& self, const Args&, VARIANT* result) -> HRESULT {
         Variant out; const HRESULT hr = self.Get_palGLDetails(out.get()); return FAILED(hr) ? hr : Give(result, out);
     }},
    {234, "palGLInactive", DISPATCH_PROPERTYGET, 0, [](Tzyntbpalladium& self, const Args&, VARIANT* result) -> HRESULT {
         VARIANT_BOOL out = VARIANT_FALSE; const HRESULT hr = self.Get_palGLInactive(&out); return FAILED(hr) ? hr : Give(result, Variant(out != VARIANT_FALSE));
     }},
    {235, "palOpenTax", DISPATCH_METHOD, 0, [](Tzyntbpalladium& self, const Args&, VARIANT* result) -> HRESULT {
         VARIANT_BOOL out = VARIANT_FALSE; const HRESULT hr = self.palOpenTax(&out); return FAILED(hr) ? hr : Give(result, Variant(out != VARIANT_FALSE));
     }},
    {236, "palCloseTax", DISPATCH_METHOD, 0, [](Tzyntbpalladium& self, const Args&, VARIANT* result) -> HRESULT {
         VARIANT_BOOL out = VARIANT_FALSE; const HRESULT hr = self.palCloseTax(&out); return FAILED(hr) ? hr : Give(result, Variant(out != VARIANT_FALSE));
     }},
    {237, "palTaxCode", DISPATCH_PROPERTYGET, 0, [](Tzyntbpalladium& self, const Args&, VARIANT* result) -> HRESULT {
         Variant out; const HRESULT hr = self.Get_palTaxCode(out.get()); return FAILED(hr) ? hr : Give(result, out);
     }},
    {238, "palTaxDescription", DISPATCH_PROPERTYGET, 0, [](Tzyntbpalladium& self, const Args&, VARIANT* result) -> HRESULT {
         Variant out; const HRESULT hr = self.Get_palTaxDescription(out.get()); return FAILED(hr) ? hr : Give(result, out);
     }},
    {239, "palTaxRate", DISPATCH_PROPERTYGET, 0, [](Tzyntbpalladium& self, const Args&, VARIANT* result) -> HRESULT {
         // Goes through GiveDouble so that the rate arrives as a VT_R8 number and not as text.
         double out = 0; const HRESULT hr = self.Get_palTaxRate(&out); return FAILED(hr) ? hr : GiveDouble(result, out);
     }},
    {240, "palOpenStock", DISPATCH_METHOD, 0, [](Tzyntbpalladium& self, const Args&, VARIANT* result) -> HRESULT {
         VARIANT_BOOL out = VARIANT_FALSE; const HRESULT hr = self.palOpenStock(&out); return FAILED(hr) ? hr : Give(result, Variant(out != VARIANT_FALSE));
     }},
    {241, "palCloseStock", DISPATCH_METHOD, 0, [](Tzyntbpalladium& self, const Args&, VARIANT* result) -> HRESULT {
         VARIANT_BOOL out = VARIANT_FALSE; const HRESULT hr = self.palCloseStock(&out); return FAILED(hr) ? hr : Give(result, Variant(out != VARIANT_FALSE));
     }},
    {242, "palStockCode", DISPATCH_PROPERTYGET, 0, [](Tzyntbpalladium& self, const Args&, VARIANT* result) -> HRESULT {
         Variant out; const HRESULT hr = self.Get_palStockCode(out.get()); return FAILED(hr) ? hr : Give(result, out);
     }},
    {243, "palStockDetails", DISPATCH_PROPERTYGET, 0, [](Tzyntbpalladium& self, const Args&, VARIANT* result) -> HRESULT {
         Variant out; const HRESULT hr = self.Get_palStockDetails(out.get()); return FAILED(hr) ? hr : Give(result, out);
     }},
    {244, "palStockInActive", DISPATCH_PROPERTYGET, 0, [](Tzyntbpalladium& self, const Args&, VARIANT* result) -> HRESULT {
         VARIANT_BOOL out = VARIANT_FALSE; const HRESULT hr = self.Get_palStockInActive(&out); return FAILED(hr) ? hr : Give(result, Variant(out != VARIANT_FALSE));
     }},
    {245, "palInvDocumentTotal", DISPATCH_PROPERTYGET, 1, [](Tzyntbpalladium& self, const Args& args, VARIANT* result) -> HRESULT {
         // A property read that takes an argument, so the table asks for exactly one although the
         // kind is a plain get.
         double out = 0; const HRESULT hr = self.Get_palInvDocumentTotal(VariantArg(args, 0), &out); return FAILED(hr) ? hr : GiveDouble(result, out);
     }},
    {246, "palInvDocumentVat", DISPATCH_PROPERTYGET, 1, [](Tzyntbpalladium& self, const Args& args, VARIANT* result) -> HRESULT {
         double out = 0; const HRESULT hr = self.Get_palInvDocumentVat(VariantArg(args, 0), &out); return FAILED(hr) ? hr : GiveDouble(result, out);
     }},
    {247, "palStartTransaction", DISPATCH_METHOD, 0, [](Tzyntbpalladium& self, const Args&, VARIANT* result) -> HRESULT {
         VARIANT_BOOL out = VARIANT_FALSE; const HRESULT hr = self.palStartTransaction(&out); return FAILED(hr) ? hr : Give(result, Variant(out != VARIANT_FALSE));
     }},
    {248, "palCommitTransaction", DISPATCH_METHOD, 0, [](Tzyntbpalladium& self, const Args&, VARIANT* result) -> HRESULT {
         VARIANT_BOOL out = VARIANT_FALSE; const HRESULT hr = self.palCommitTransaction(&out); return FAILED(hr) ? hr : Give(result, Variant(out != VARIANT_FALSE));
     }},
    {249, "palAbortTransaction", DISPATCH_METHOD, 0, [](Tzyntbpalladium& self, const Args&, VARIANT* result) -> HRESULT {
         VARIANT_BOOL out = VARIANT_FALSE; const HRESULT hr = self.palAbortTransaction(&out); return FAILED(hr) ? hr : Give(result, Variant(out != VARIANT_FALSE));
     }},
    {250, "palNextInvoiceNo", DISPATCH_PROPERTYGET, 0, [](Tzyntbpalladium& self, const Args&, VARIANT* result) -> HRESULT {
         Variant out; const HRESULT hr = self.Get_palNextInvoiceNo(out.get()); return FAILED(hr) ? hr : Give(result, out);
     }},
    {251, "palNextCreditNo", DISPATCH_PROPERTYGET, 0, [](Tzyntbpalladium& self, const Args&, VARIANT* result) -> HRESULT {
         Variant out; const HRESULT hr = self.Get_palNextCreditNo(out.get()); return FAILED(hr) ? hr : Give(result, out);
     }},
    {252, "palInvoiceHeader", DISPATCH_METHOD, 3, [](Tzyntbpalladium& self, const Args& args, VARIANT* result) -> HRESULT {
         // VariantArg hands over the header and the number unchecked, while BoolArg refuses a
         // third argument of another kind before the method starts.
         VARIANT_BOOL out = VARIANT_FALSE; const HRESULT hr = self.palInvoiceHeader(VariantArg(args, 0), VariantArg(args, 1), BoolArg(args, 2), &out); return FAILED(hr) ? hr : Give(result, Variant(out != VARIANT_FALSE));
     }},
    {253, "palEarliestTrans", DISPATCH_PROPERTYGET, 0, [](Tzyntbpalladium& self, const Args&, VARIANT* result) -> HRESULT {
         // The 0 matters: the method reads it as its starting value and leaves it alone if the
         // core finds nothing, so the caller then gets date 0.
         double out = 0; const HRESULT hr = self.Get_palEarliestTrans(&out); return FAILED(hr) ? hr : GiveDate(result, out);
     }},
    {254, "palCustomerCurrency", DISPATCH_PROPERTYGET, 1, [](Tzyntbpalladium& self, const Args& args, VARIANT* result) -> HRESULT {
         // The customer is passed as code page bytes, unlike most arguments of these rows, which
         // stay variants until inside the method.
         const QByteArray a0 = AnsiArg(args, 0); Variant out; const HRESULT hr = self.Get_palCustomerCurrency(a0.constData(), out.get()); return FAILED(hr) ? hr : Give(result, out);
     }},
    {255, "palCurrencySymbol", DISPATCH_PROPERTYGET, 1, [](Tzyntbpalladium& self, const Args& args, VARIANT* result) -> HRESULT {
         const QByteArray a0 = AnsiArg(args, 0); Variant out; const HRESULT hr = self.Get_palCurrencySymbol(a0.constData(), out.get()); return FAILED(hr) ? hr : Give(result, out);
     }},
    {256, "palUpdateInvHeader", DISPATCH_PROPERTYGET, 2, [](Tzyntbpalladium& self, const Args& args, VARIANT* result) -> HRESULT {
         // Declared as a property read although it carries a field name and a value for the core;
         // a caller must use the get or the method flag, not a put.
         VARIANT_BOOL out = VARIANT_FALSE; const HRESULT hr = self.Get_palUpdateInvHeader(VariantArg(args, 0), VariantArg(args, 1), &out); return FAILED(hr) ? hr : Give(result, Variant(out != VARIANT_FALSE));
     }},
    {257, "palInvoiceDetail", DISPATCH_METHOD, 1, [](Tzyntbpalladium& self, const Args& args, VARIANT* result) -> HRESULT {
         VARIANT_BOOL out = VARIANT_FALSE; const HRESULT hr = self.palInvoiceDetail(VariantArg(args, 0), &out); return FAILED(hr) ? hr : Give(result, Variant(out != VARIANT_FALSE));
     }},
    {258, "palInvTracking", DISPATCH_PROPERTYGET, 1, [](Tzyntbpalladium& self, const Args& args, VARIANT* result) -> HRESULT {
         std::int32_t out = 0; const HRESULT hr = self.Get_palInvTracking(VariantArg(args, 0), &out); return FAILED(hr) ? hr : Give(result, Variant(out));
     }},
    {259, "palInvTrackingDT", DISPATCH_PROPERTYGET, 2, [](Tzyntbpalladium& self, const Args& args, VARIANT* result) -> HRESULT {
         // The first argument must be an integer and is checked here; the second is checked in the
         // method, so the two report a wrong kind differently.
         std::int32_t out = 0; const HRESULT hr = self.Get_palInvTrackingDT(IntArg(args, 0), VariantArg(args, 1), &out); return FAILED(hr) ? hr : Give(result, Variant(out));
     }},
    {260, "palJournal", DISPATCH_PROPERTYGET, 1, [](Tzyntbpalladium& self, const Args& args, VARIANT* result) -> HRESULT {
         std::int32_t out = 0; const HRESULT hr = self.Get_palJournal(VariantArg(args, 0), &out); return FAILED(hr) ? hr : Give(result, Variant(out));
     }},
    {261, "palJournalDetail", DISPATCH_PROPERTYGET, 1, [](Tzyntbpalladium& self, const Args& args, VARIANT* result) -> HRESULT {
         VARIANT_BOOL out = VARIANT_FALSE; const HRESULT hr = self.Get_palJournalDetail(VariantArg(args, 0), &out); return FAILED(hr) ? hr : Give(result, Variant(out != VARIANT_FALSE));
     }},
    {262, "palTaxHeader", DISPATCH_PROPERTYGET, 1, [](Tzyntbpalladium& self, const Args& args, VARIANT* result) -> HRESULT {
         std::int32_t out = 0; const HRESULT hr = self.Get_palTaxHeader(VariantArg(args, 0), &out); return FAILED(hr) ? hr : Give(result, Variant(out));
     }},
    {263, "palTaxHeaderDT", DISPATCH_PROPERTYGET, 1, [](Tzyntbpalladium& self, const Args& args, VARIANT* result) -> HRESULT {
         std::int32_t out = 0; const HRESULT hr = self.Get_palTaxHeaderDT(VariantArg(args, 0), &out); return FAILED(hr) ? hr : Give(result, Variant(out));
     }},
    {264, "palCustTrans", DISPATCH_PROPERTYGET, 1, [](Tzyntbpalladium& self, const Args& args, VARIANT* result) -> HRESULT {
         std::int32_t out = 0; const HRESULT hr = self.Get_palCustTrans(VariantArg(args, 0), &out); return FAILED(hr) ? hr : Give(result, Variant(out));
     }},
    {265, "palCustTransDT", DISPATCH_PROPERTYGET, 1, [](Tzyntbpalladium& self, const Args& args, VARIANT* result) -> HRESULT {
         std::int32_t out = 0; const HRESULT hr = self.Get_palCustTransDT(VariantArg(args, 0), &out); return FAILED(hr) ? hr : Give(result, Variant(out));
     }},
    {266, "palDocumentNo", DISPATCH_PROPERTYGET, 0, [](Tzyntbpalladium& self, const Args&, VARIANT* result) -> HRESULT {
         Variant out; const HRESULT hr = self.Get_palDocumentNo(out.get()); return FAILED(hr) ? hr : Give(result, out);
     }},
    {267, "palHomeCurrency", DISPATCH_PROPERTYGET, 0, [](Tzyntbpalladium& self, const Args&, VARIANT* result) -> HRESULT {
         Variant out; const HRESULT hr = self.Get_palHomeCurrency(out.get()); return FAILED(hr) ? hr : Give(result, out);
     }},
    {268, "palDebtorControl", DISPATCH_PROPERTYGET, 0, [](Tzyntbpalladium& self, const Args&, VARIANT* result) -> HRESULT {
         // Starts at 0, and that is what the caller sees if the core leaves the number alone.
         std::int32_t out = 0; const HRESULT hr = self.Get_palDebtorControl(&out); return FAILED(hr) ? hr : Give(result, Variant(out));
     }},
    {269, "palTaxControl", DISPATCH_METHOD, 1, [](Tzyntbpalladium& self, const Args& args, VARIANT* result) -> HRESULT {
         std::int32_t out = 0; const HRESULT hr = self.palTaxControl(VariantArg(args, 0), &out); return FAILED(hr) ? hr : Give(result, Variant(out));
     }},
    {270, "palTaxName", DISPATCH_METHOD, 1, [](Tzyntbpalladium& self, const Args& args, VARIANT* result) -> HRESULT {
         Variant out; const HRESULT hr = self.palTaxName(VariantArg(args, 0), out.get()); return FAILED(hr) ? hr : Give(result, out);
     }},
    {271, "palTaxRefundable", DISPATCH_METHOD, 1, [](Tzyntbpalladium& self, const Args& args, VARIANT* result) -> HRESULT {
         std::int32_t out = 0; const HRESULT hr = self.palTaxRefundable(VariantArg(args, 0), &out); return FAILED(hr) ? hr : Give(result, Variant(out));
     }},
    {272, "palTaxCodeRate", DISPATCH_METHOD, 1, [](Tzyntbpalladium& self, const Args& args, VARIANT* result) -> HRESULT {
         // The rate starts at 0 for the same reason: the core writes into this variable, and its
         // own return value is not looked at.
         double out = 0; const HRESULT hr = self.palTaxCodeRate(VariantArg(args, 0), &out); return FAILED(hr) ? hr : GiveDouble(result, out);
     }},
    {273, "palCustomerDueDate", DISPATCH_METHOD, 2, [](Tzyntbpalladium& self, const Args& args, VARIANT* result) -> HRESULT {
         // Two dates with separate roles: the document date comes in through DateArg, and out,
         // starting at 0, takes the due date and goes back marked as a date.
         double out = 0; const HRESULT hr = self.palCustomerDueDate(VariantArg(args, 0), DateArg(args, 1), &out); return FAILED(hr) ? hr : GiveDate(result, out);
     }},
    {274, "palCustomerTerms", DISPATCH_METHOD, 1, [](Tzyntbpalladium& self, const Args& args, VARIANT* result) -> HRESULT {
         Variant out; const HRESULT hr = self.palCustomerTerms(VariantArg(args, 0), out.get()); return FAILED(hr) ? hr : Give(result, out);
     }},
    {275, "palCurrentEarnings", DISPATCH_METHOD, 1, [](Tzyntbpalladium& self, const Args& args, VARIANT* result) -> HRESULT {
         // The amount may come as a double, a date or a 32-bit integer, as DoubleArg allows; a
         // currency value is refused here.
         VARIANT_BOOL out = VARIANT_FALSE; const HRESULT hr = self.palCurrentEarnings(DoubleArg(args, 0), &out); return FAILED(hr) ? hr : Give(result, Variant(out != VARIANT_FALSE));
     }},
    {276, "palCustomerDiscDate", DISPATCH_METHOD, 2, [](Tzyntbpalladium& self, const Args& args, VARIANT* result) -> HRESULT {
         double out = 0; const HRESULT hr = self.palCustomerDiscDate(VariantArg(args, 0), DateArg(args, 1), &out); return FAILED(hr) ? hr : GiveDate(result, out);
     }},
    {277, "palValidGL", DISPATCH_METHOD, 1, [](Tzyntbpalladium& self, const Args& args, VARIANT* result) -> HRESULT {
         VARIANT_BOOL out = VARIANT_FALSE; const HRESULT hr = self.palValidGL(VariantArg(args, 0), &out); return FAILED(hr) ? hr : Give(result, Variant(out != VARIANT_FALSE));
     }},
    {278, "palValidInventory", DISPATCH_METHOD, 2, [](Tzyntbpalladium& self, const Args& args, VARIANT* result) -> HRESULT {
         VARIANT_BOOL out = VARIANT_FALSE; const HRESULT hr = self.palValidInventory(VariantArg(args, 0), IntArg(args, 1), &out); return FAILED(hr) ? hr : Give(result, Variant(out != VARIANT_FALSE));
     }},
    {279, "palDBList", DISPATCH_METHOD, 0, [](Tzyntbpalladium& self, const Args&, VARIANT* result) -> HRESULT {
         Variant out; const HRESULT hr = self.palDBList(out.get()); return FAILED(hr) ? hr : Give(result, out);
     }},
    {280, "palInvDocumentExists", DISPATCH_METHOD, 1, [](Tzyntbpalladium& self, const Args& args, VARIANT* result) -> HRESULT {
         VARIANT_BOOL out = VARIANT_FALSE; const HRESULT hr = self.palInvDocumentExists(VariantArg(args, 0), &out); return FAILED(hr) ? hr : Give(result, Variant(out != VARIANT_FALSE));
     }},
};

// Walks the table from the top, which is short enough for that; the identifiers 201 to 280 each
// occur once, so the first match is the only one.
const Member* FindMember(DISPID id)
{
    for (const Member& m : kMembers) {
        if (m.id == id)
            return &m;
    }
    return nullptr;
}

} // namespace

// The settings are taken by value and moved into the core. The count rises in the body, so a core
// that throws while being built is not counted.
Tzyntbpalladium::Tzyntbpalladium(ServerSettings settings) : m_core(std::move(settings)) { ++s_objects; }

// Runs before m_core is destroyed, so the count drops slightly ahead of the core's own clean-up.
Tzyntbpalladium::~Tzyntbpalladium() { --s_objects; }

// Runs the body of a member method and keeps C++ exceptions from crossing the COM boundary. The
// body returns its own HRESULT, which passes through unchanged.
template <typename Body>
HRESULT Tzyntbpalladium::Guard(Body&& body)
{
    try {
        return body();
    } catch (const std::exception& e) {
        // Kept in the object because an HRESULT carries no text; Invoke, which sees only the code,
        // looks for it here.
        m_exceptionText = QString::fromUtf8(e.what());
        // For an early-bound caller; Invoke moves it into its EXCEPINFO.
        SetErrorInfo(QString::fromLatin1(ledger::ProgID_zyntbpalladium), m_exceptionText);
        // Every caught exception gets the same code; the text is what tells one failure from
        // another.
        return E_FAIL;
    }
}

// Answers for three identifiers, all with one pointer, as the ledger interface serves both kinds
// of caller.
HRESULT Tzyntbpalladium::QueryInterface(const IID& iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == ledger::IID_Izyntbpalladium) {
        *object = static_cast<ledger::Izyntbpalladium*>(this);
        // The caller gets a reference of its own and must Release it.
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG Tzyntbpalladium::AddRef() { return ++m_refs; }

ULONG Tzyntbpalladium::Release()
{
    // A local copy, since no field may be read after the object has deleted itself.
    const ULONG left = --m_refs;
    if (left == 0)
        delete this; // a posting run still open is rolled back with the core
    return left;
}

// Zero says that no type information is offered, which agrees with GetTypeInfo answering
// E_NOTIMPL.
HRESULT Tzyntbpalladium::GetTypeInfoCount(std::uint32_t* count)
{
    if (!count)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT Tzyntbpalladium::GetTypeInfo(std::uint32_t, LCID, void**) { return E_NOTIMPL; }

// Turns names into the identifiers Invoke takes, using the same table, so a member added there is
// found here as well.
HRESULT Tzyntbpalladium::GetIDsOfNames(const IID&, OLECHAR** names, std::uint32_t count, LCID, DISPID* ids)
{
    if (!names || !ids || count == 0)
        return E_POINTER;
    // An unknown name only changes the final code; the loop goes on, so the other names still get
    // their identifiers.
    HRESULT hr = S_OK;
    for (std::uint32_t i = 0; i < count; ++i) {
        // -1 is the identifier COM reserves for an unknown name, and it doubles as the mark for
        // "not found" after the search.
        ids[i] = -1;
        const QString name = QString::fromUtf16(names[i]);
        for (const Member& m : kMembers) {
            // Case does not matter, so "PALNEXTRECORD" finds palnextRecord and gives 211. Two
            // names differing only in case could not both be in the table.
            if (name.compare(QLatin1String(m.name), Qt::CaseInsensitive) == 0)
                ids[i] = m.id;
        }
        if (ids[i] == -1)
            hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

// The late-bound way in: finds the row, checks flags and argument count, lets the row's lambda
// call the method, then turns a failure with a text into the form Automation callers expect.
HRESULT Tzyntbpalladium::Invoke(DISPID member, const IID&, LCID, std::uint16_t flags, DISPPARAMS* params,
                                VARIANT* result, EXCEPINFO* exception, std::uint32_t*)
{
    const Member* m = FindMember(member);
    if (!m)
        return DISP_E_MEMBERNOTFOUND;
    // The flags must include the row's kind. A property read is also accepted with the method
    // flag, as script callers often cannot tell the two apart; a property put called as a method
    // is still refused.
    if (!(flags & m->kind) && !(m->kind == DISPATCH_PROPERTYGET && (flags & DISPATCH_METHOD)))
        return DISP_E_MEMBERNOTFOUND;
    // Stands in for missing parameters, so the count below can be read and comes out as 0.
    static DISPPARAMS none{nullptr, nullptr, 0, 0};
    const Args args{params ? params : &none};
    // Has to come before the call: the argument helpers index the array without a check of their
    // own.
    if (args.params->cArgs != m->arguments)
        return DISP_E_BADPARAMCOUNT;
    // Removes the text of an earlier call; otherwise a failure without a text would be reported
    // with the old one.
    m_exceptionText.clear();
    HRESULT hr;
    try {
        // The lambda unpacks the arguments outside Guard and then enters the method, so exceptions
        // can still arrive here.
        hr = m->call(*this, args, result);
    } catch (const TypeMismatch&) {
        // This handler must stand before the one for std::exception, which would catch the same
        // object. It returns at once, without filling the exception record.
        return DISP_E_TYPEMISMATCH;
    } catch (const std::exception& e) {
        // Reached when unpacking fails, for instance on a text the code page cannot hold; it
        // brings about the same state Guard leaves behind.
        m_exceptionText = QString::fromUtf8(e.what());
        hr = E_FAIL;
    }
    // A failure without a text, such as E_POINTER, skips this block and goes back as it is.
    if (FAILED(hr) && !m_exceptionText.isEmpty()) {
        // The caller may pass no record; the answer is then still DISP_E_EXCEPTION, just without
        // details.
        if (exception) {
            *exception = EXCEPINFO{};
            // Both strings are handed over with the record, and the caller frees them.
            exception->bstrSource = BStrFromQString(QString::fromLatin1(ledger::ProgID_zyntbpalladium));
            exception->bstrDescription = BStrFromQString(m_exceptionText);
            // Keeps the real code, since the return value below only says that the record should
            // be read: a core exception comes back as DISP_E_EXCEPTION with E_FAIL in here.
            exception->scode = hr;
        }
        // Guard may have set the thread's error object for early-bound callers; it is taken back
        // so that it does not turn up with a later, unrelated failure.
        ClearErrorInfo();
        return DISP_E_EXCEPTION;
    }
    return hr;
}

// ---- the members ------------------------------------------------------------------------------

HRESULT Tzyntbpalladium::Set_sqlServer(const char* Value)
{
    // The connection setters share this shape: they convert, hand over and answer S_OK, so a
    // failure can be seen only if the core throws.
    return Guard([&] {
        m_core.sqlServer(Text(Value));
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::Set_sqlPortNo(std::int32_t Value)
{
    return Guard([&] {
        // Passed on as received, without a range check at this level.
        m_core.sqlPortNo(Value);
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::Set_sqlUsername(const char* Value)
{
    return Guard([&] {
        m_core.sqlUsername(Text(Value));
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::Set_sqlPassword(const char* Value)
{
    return Guard([&] {
        // Decoded from the code page like the other texts; a late-bound caller's password with a
        // character outside it already fails in AnsiArg.
        m_core.sqlPassword(Text(Value));
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::Set_sqlCompanyDB(const char* Value)
{
    return Guard([&] {
        m_core.sqlCompanyDB(Text(Value));
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::Get_palDataversion(std::int32_t* Value)
{
    // The out pointer is tested before Guard is entered, so a null pointer gives a bare E_POINTER
    // and the core is not asked. The methods below keep this order.
    if (!Value)
        return E_POINTER;
    return Guard([&] {
        *Value = m_core.palDataversion();
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::Get_sqlError(char** Value)
{
    if (!Value)
        return E_POINTER;
    return Guard([&] {
        // The bytes go into a member because the caller gets a bare pointer. It holds until the
        // next read of this property or the end of the object, and the caller must not free it.
        // AnsiOf is used so that one odd character does not make reading an error fail.
        m_errorText = AnsiOf(m_core.sqlError());
        *Value = m_errorText.data();
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::palOpenCustomerList(VARIANT_BOOL* aOpen)
{
    if (!aOpen)
        return E_POINTER;
    // There are two levels of answer: S_OK with VARIANT_FALSE means the core said no, while E_FAIL
    // means it threw.
    return Guard([&] {
        *aOpen = Bool(m_core.palOpenCustomerList());
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::palCloseCustomerList(VARIANT_BOOL* aClosed)
{
    if (!aClosed)
        return E_POINTER;
    // The core has one palCloseList, which the customer, GL, tax and stock close methods all call;
    // none of them says which list it means.
    return Guard([&] {
        *aClosed = Bool(m_core.palCloseList());
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::palFirstRecord(VARIANT_BOOL* aStatuscode)
{
    if (!aStatuscode)
        return E_POINTER;
    // Takes no list as an argument, so the move applies to whatever the core has open; the same
    // two calls step through customers, accounts, taxes and stock.
    return Guard([&] {
        *aStatuscode = Bool(m_core.palFirstRecord());
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::palnextRecord(VARIANT_BOOL* aStatuscode)
{
    if (!aStatuscode)
        return E_POINTER;
    // The truth value is the core's word on the step; a reading loop must look at it and not only
    // at the HRESULT, which is S_OK either way.
    return Guard([&] {
        *aStatuscode = Bool(m_core.palnextRecord());
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::Get_palCustomerAct(VARIANT* Value)
{
    if (!Value)
        return E_POINTER;
    return Guard([&] {
        // The account is taken from the field strCustName; the customer's name is a separate core
        // call, further down.
        SetText(Value, m_core.ListText("strCustName"));
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::Get_palCustomerStreet1(VARIANT* Value)
{
    if (!Value)
        return E_POINTER;
    return Guard([&] {
        // The list fields are fetched by column name and sent as text, so a column with nothing in
        // it still arrives as a string variant, not as VT_EMPTY.
        SetText(Value, m_core.ListText("strStreet1"));
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::Get_palCustomerStreet2(VARIANT* Value)
{
    if (!Value)
        return E_POINTER;
    return Guard([&] {
        SetText(Value, m_core.ListText("strStreet2"));
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::Get_palCustomerCity(VARIANT* Value)
{
    if (!Value)
        return E_POINTER;
    return Guard([&] {
        SetText(Value, m_core.ListText("strCity"));
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::Get_palCustomerProvince(VARIANT* Value)
{
    if (!Value)
        return E_POINTER;
    return Guard([&] {
        SetText(Value, m_core.ListText("strProvince"));
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::Get_palCustomerPostal(VARIANT* Value)
{
    if (!Value)
        return E_POINTER;
    return Guard([&] {
        SetText(Value, m_core.ListText("strPostal"));
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::Get_palCustomerPhone(VARIANT* Value)
{
    if (!Value)
        return E_POINTER;
    return Guard([&] {
        SetText(Value, m_core.ListText("strPhone"));
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::Get_palCustomerCellPhone(VARIANT* Value)
{
    if (!Value)
        return E_POINTER;
    return Guard([&] {
        SetText(Value, m_core.ListText("strCellphone"));
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::Get_palCustomerFax(VARIANT* Value)
{
    if (!Value)
        return E_POINTER;
    return Guard([&] {
        SetText(Value, m_core.ListText("strFax"));
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::Get_palCustomerEmail(VARIANT* Value)
{
    if (!Value)
        return E_POINTER;
    return Guard([&] {
        SetText(Value, m_core.ListText("strEmail"));
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::Get_palCustomerVAT(VARIANT* Value)
{
    if (!Value)
        return E_POINTER;
    return Guard([&] {
        SetText(Value, m_core.ListText("strVAT"));
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::Get_palCustomerContact(VARIANT* Value)
{
    if (!Value)
        return E_POINTER;
    return Guard([&] {
        SetText(Value, m_core.ListText("strContact"));
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::Get_palCustomerName(VARIANT* Value)
{
    if (!Value)
        return E_POINTER;
    return Guard([&] {
        // Not a plain field read like its neighbours: the core works out the name, so a change of
        // column belongs there.
        SetText(Value, m_core.palCustomerName());
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::Get_palCustomerCountry(VARIANT* Value)
{
    if (!Value)
        return E_POINTER;
    return Guard([&] {
        // The country too comes from a core call of its own instead of a column named here.
        SetText(Value, m_core.palCustomerCountry());
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::Get_palCustomerEmailInv(VARIANT* Value)
{
    if (!Value)
        return E_POINTER;
    return Guard([&] {
        SetText(Value, m_core.ListText("strEmailInv"));
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::Get_palCustomerEmailStat(VARIANT* Value)
{
    if (!Value)
        return E_POINTER;
    return Guard([&] {
        SetText(Value, m_core.ListText("strEmailStat"));
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::Get_palCustomeruid(VARIANT* Value)
{
    if (!Value)
        return E_POINTER;
    return Guard([&] {
        // The identifier goes out as text whatever the column's type, so callers should compare it
        // as text.
        SetText(Value, m_core.ListText("uID"));
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::Get_palCustomerInactive(VARIANT_BOOL* Value)
{
    if (!Value)
        return E_POINTER;
    // The GL list uses the same column name, bitInactive; which record is meant depends on the
    // list the core has open.
    return Guard([&] {
        *Value = Bool(m_core.ListFlag("bitInactive"));
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::palOpenGL(VARIANT_BOOL* aOpen)
{
    if (!aOpen)
        return E_POINTER;
    // Opens through the same core as the customer list, whose readers and step calls then act on
    // it.
    return Guard([&] {
        *aOpen = Bool(m_core.palOpenGL());
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::palCloseGL(VARIANT_BOOL* aOpen)
{
    if (!aOpen)
        return E_POINTER;
    // In spite of the name aOpen, the answer is what palCloseList returned, just as in
    // palCloseCustomerList.
    return Guard([&] {
        *aOpen = Bool(m_core.palCloseList());
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::Get_palGLAccount(VARIANT* Value)
{
    if (!Value)
        return E_POINTER;
    return Guard([&] {
        // The account number is sent as text although the column name begins with int, so no
        // integer type limits the caller.
        SetText(Value, m_core.ListText("intGLNumber"));
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::Get_palGLDetails(VARIANT* Value)
{
    if (!Value)
        return E_POINTER;
    return Guard([&] {
        // strDesc is also the column for stock details; the open list decides whether this is an
        // account's or an item's text.
        SetText(Value, m_core.ListText("strDesc"));
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::Get_palGLInactive(VARIANT_BOOL* Value)
{
    if (!Value)
        return E_POINTER;
    return Guard([&] {
        *Value = Bool(m_core.ListFlag("bitInactive"));
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::palOpenTax(VARIANT_BOOL* aStatus)
{
    if (!aStatus)
        return E_POINTER;
    return Guard([&] {
        *aStatus = Bool(m_core.palOpenTax());
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::palCloseTax(VARIANT_BOOL* aStatus)
{
    if (!aStatus)
        return E_POINTER;
    // Ends in the shared palCloseList, so it does not check that the open list is the tax one.
    return Guard([&] {
        *aStatus = Bool(m_core.palCloseList());
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::Get_palTaxCode(VARIANT* Value)
{
    if (!Value)
        return E_POINTER;
    return Guard([&] {
        SetText(Value, m_core.ListText("strTaxCode"));
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::Get_palTaxDescription(VARIANT* Value)
{
    if (!Value)
        return E_POINTER;
    return Guard([&] {
        SetText(Value, m_core.ListText("strDescription"));
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::Get_palTaxRate(double* Value)
{
    if (!Value)
        return E_POINTER;
    // Read from the current record as a number; palTaxCodeRate takes a tax code as its argument
    // instead.
    return Guard([&] {
        *Value = m_core.ListNumber("decRate");
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::palOpenStock(VARIANT_BOOL* aStatus)
{
    if (!aStatus)
        return E_POINTER;
    return Guard([&] {
        *aStatus = Bool(m_core.palOpenStock());
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::palCloseStock(VARIANT_BOOL* aStatus)
{
    if (!aStatus)
        return E_POINTER;
    // The last of the four callers of palCloseList.
    return Guard([&] {
        *aStatus = Bool(m_core.palCloseList());
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::Get_palStockCode(VARIANT* Value)
{
    if (!Value)
        return E_POINTER;
    return Guard([&] {
        SetText(Value, m_core.ListText("strPartNumber"));
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::Get_palStockDetails(VARIANT* Value)
{
    if (!Value)
        return E_POINTER;
    return Guard([&] {
        SetText(Value, m_core.ListText("strDesc"));
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::Get_palStockInActive(VARIANT_BOOL* Value)
{
    if (!Value)
        return E_POINTER;
    // A fixed answer: no column is read and the core is not asked, so the value is the same for
    // each item and even with no list open.
    return Guard([&] {
        *Value = VARIANT_FALSE;
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::Get_palInvDocumentTotal(const VARIANT* CustomerDocNo, double* Value)
{
    if (!Value)
        return E_POINTER;
    // FromVariant runs inside Guard here and below, so a document number of an unsupported kind,
    // an array for example, comes back as E_FAIL with the text "type mismatch" and the core is not
    // called.
    return Guard([&] {
        *Value = m_core.palInvDocumentTotal(FromVariant(CustomerDocNo));
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::Get_palInvDocumentVat(const VARIANT* CustomerDocNo, double* Value)
{
    if (!Value)
        return E_POINTER;
    // The counterpart of the total, with the same conversion of the document number and the same
    // plain double as answer.
    return Guard([&] {
        *Value = m_core.palInvDocumentVat(FromVariant(CustomerDocNo));
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::palStartTransaction(VARIANT_BOOL* aValue)
{
    if (!aValue)
        return E_POINTER;
    // The object and its core carry the run from here to the commit or abort, so the calls in
    // between must go to this same object.
    return Guard([&] {
        *aValue = Bool(m_core.palStartTransaction());
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::palCommitTransaction(VARIANT_BOOL* aValue)
{
    if (!aValue)
        return E_POINTER;
    // VARIANT_FALSE comes with S_OK, so a caller that tests only the HRESULT would take a refused
    // commit for a finished one.
    return Guard([&] {
        *aValue = Bool(m_core.palCommitTransaction());
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::palAbortTransaction(VARIANT_BOOL* aValue)
{
    if (!aValue)
        return E_POINTER;
    // A caller can end a run here explicitly; releasing the last reference with the run open rolls
    // it back as well.
    return Guard([&] {
        *aValue = Bool(m_core.palAbortTransaction());
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::Get_palNextInvoiceNo(VARIANT* Value)
{
    if (!Value)
        return E_POINTER;
    // The number stays a text, so leading zeros or letters in it survive; "00042" would not shrink
    // to 42.
    return Guard([&] {
        SetText(Value, m_core.palNextInvoiceNo());
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::Get_palNextCreditNo(VARIANT* Value)
{
    if (!Value)
        return E_POINTER;
    return Guard([&] {
        SetText(Value, m_core.palNextCreditNo());
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::palInvoiceHeader(const VARIANT* aHeader, const VARIANT* aBillNo, VARIANT_BOOL aUseBillNo, VARIANT_BOOL* aValue)
{
    if (!aValue)
        return E_POINTER;
    // aBillNo is converted even if aUseBillNo is false, so it must be of a supported kind either
    // way; an empty variant will do. Any flag value other than VARIANT_FALSE counts as true.
    return Guard([&] {
        *aValue = Bool(m_core.palInvoiceHeader(FromVariant(aHeader), FromVariant(aBillNo), aUseBillNo != VARIANT_FALSE));
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::Get_palEarliestTrans(double* Value)
{
    if (!Value)
        return E_POINTER;
    return Guard([&] {
        // *Value is read before it is written, so an early-bound caller must set it first; the
        // dispatch row starts it at 0.
        QDateTime earliest = FromOleDate(*Value);
        // Written only if the core reports success; otherwise the caller's number stays exactly as
        // it was, without a trip through the date conversion.
        if (m_core.palEarliestTrans(earliest))
            *Value = ToOleDate(earliest);
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::Get_palCustomerCurrency(const char* Customer, VARIANT* Value)
{
    if (!Value)
        return E_POINTER;
    // A null customer reaches the core as a null string, as Text turns the pointer into one.
    return Guard([&] {
        SetText(Value, m_core.palCustomerCurrency(Text(Customer)));
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::Get_palCurrencySymbol(const char* aSymbol, VARIANT* Value)
{
    if (!Value)
        return E_POINTER;
    // Here the code page bytes are turned back into a QString; a late-bound text has gone both
    // ways, through AnsiArg and then Text.
    return Guard([&] {
        SetText(Value, m_core.palCurrencySymbol(Text(aSymbol)));
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::Get_palUpdateInvHeader(const VARIANT* fldName, const VARIANT* fldValue, VARIANT_BOOL* Value)
{
    if (!Value)
        return E_POINTER;
    // Both conversions come before the core call, so a value of the wrong kind leaves the header
    // as it was.
    return Guard([&] {
        *Value = Bool(m_core.palUpdateInvHeader(FromVariant(fldName), FromVariant(fldValue)));
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::palInvoiceDetail(const VARIANT* aLine, VARIANT_BOOL* aValue)
{
    if (!aValue)
        return E_POINTER;
    // The whole line travels in a single value; FromVariant has no case for arrays, so a caller
    // cannot send one element per field.
    return Guard([&] {
        *aValue = Bool(m_core.palInvoiceDetail(FromVariant(aLine)));
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::Get_palInvTracking(const VARIANT* aLine, std::int32_t* Value)
{
    if (!Value)
        return E_POINTER;
    // Answers with a 32-bit number, not a truth value, so VARIANT_FALSE and VARIANT_TRUE have no
    // meaning here.
    return Guard([&] {
        *Value = m_core.palInvTracking(FromVariant(aLine));
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::Get_palInvTrackingDT(std::int32_t lngID, const VARIANT* aLine, std::int32_t* Value)
{
    if (!Value)
        return E_POINTER;
    // lngID goes to the core as it came, ahead of the converted line; nothing at this level checks
    // that it belongs to an existing record.
    return Guard([&] {
        *Value = m_core.palInvTrackingDT(lngID, FromVariant(aLine));
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::Get_palJournal(const VARIANT* aLine, std::int32_t* Value)
{
    if (!Value)
        return E_POINTER;
    // Returns a number, whereas the detail call below returns a truth value, so the two results
    // must not be tested the same way.
    return Guard([&] {
        *Value = m_core.palJournal(FromVariant(aLine));
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::Get_palJournalDetail(const VARIANT* aLine, VARIANT_BOOL* Value)
{
    if (!Value)
        return E_POINTER;
    // Goes through Bool because the core answers with a C++ bool; the other calls around it pass
    // their number on directly.
    return Guard([&] {
        *Value = Bool(m_core.palJournalDetail(FromVariant(aLine)));
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::Get_palTaxHeader(const VARIANT* aLine, std::int32_t* Value)
{
    if (!Value)
        return E_POINTER;
    return Guard([&] {
        *Value = m_core.palTaxHeader(FromVariant(aLine));
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::Get_palTaxHeaderDT(const VARIANT* aLine, std::int32_t* Value)
{
    if (!Value)
        return E_POINTER;
    // Unlike the journal pair, the tax header and its detail both answer with a number.
    return Guard([&] {
        *Value = m_core.palTaxHeaderDT(FromVariant(aLine));
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::Get_palCustTrans(const VARIANT* aLine, std::int32_t* Value)
{
    if (!Value)
        return E_POINTER;
    // If the core throws, the assignment does not happen and *Value keeps what the caller had in
    // it.
    return Guard([&] {
        *Value = m_core.palCustTrans(FromVariant(aLine));
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::Get_palCustTransDT(const VARIANT* aLine, std::int32_t* Value)
{
    if (!Value)
        return E_POINTER;
    // Same shape as the call above; only the core function differs, and the line is again one
    // single value.
    return Guard([&] {
        *Value = m_core.palCustTransDT(FromVariant(aLine));
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::Get_palDocumentNo(VARIANT* Value)
{
    if (!Value)
        return E_POINTER;
    // Takes no argument, so the answer depends on what the core holds at that moment.
    return Guard([&] {
        SetText(Value, m_core.palDocumentNo());
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::Get_palHomeCurrency(VARIANT* Value)
{
    if (!Value)
        return E_POINTER;
    return Guard([&] {
        SetText(Value, m_core.palHomeCurrency());
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::Get_palDebtorControl(std::int32_t* Value)
{
    if (!Value)
        return E_POINTER;
    return Guard([&] {
        // The caller's variable itself goes to the core instead of receiving a returned number, so
        // it should be set beforehand; the dispatch row sets 0.
        m_core.palDebtorControl(*Value);
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::palTaxControl(const VARIANT* aTaxCode, std::int32_t* aGLCode)
{
    if (!aGLCode)
        return E_POINTER;
    return Guard([&] {
        // Also works on the caller's variable, and S_OK says only that nothing was thrown. A
        // caller that must notice an untouched number has to choose its starting value
        // accordingly.
        m_core.palTaxControl(FromVariant(aTaxCode), *aGLCode);
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::palTaxName(const VARIANT* TaxCode, VARIANT* TaxName)
{
    if (!TaxName)
        return E_POINTER;
    return Guard([&] {
        // SetVariant, not SetText: no value comes back as an empty variant, which a caller can
        // tell from a name that is blank.
        SetVariant(TaxName, m_core.palTaxName(FromVariant(TaxCode)));
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::palTaxRefundable(const VARIANT* TaxCode, std::int32_t* Refundable)
{
    if (!Refundable)
        return E_POINTER;
    return Guard([&] {
        // The answer lands in a 32-bit number and not in a VARIANT_BOOL, so it is passed on
        // without Bool.
        m_core.palTaxRefundable(FromVariant(TaxCode), *Refundable);
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::palTaxCodeRate(const VARIANT* TaxCode, double* TaxRate)
{
    if (!TaxRate)
        return E_POINTER;
    return Guard([&] {
        // The rate is written in place; an early-bound caller that leaves TaxRate unset cannot
        // tell an old value from a new one.
        m_core.palTaxCodeRate(FromVariant(TaxCode), *TaxRate);
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::palCustomerDueDate(const VARIANT* Account, double DocDate, double* DueDate)
{
    if (!DueDate)
        return E_POINTER;
    return Guard([&] {
        // The caller's present value is the starting point handed to the core, so it has to be a
        // usable OLE date such as 0.
        QDateTime due = FromOleDate(*DueDate);
        // Writes only on success. With DocDate 45292, that is 1 January 2024, and a due date of 31
        // January from the core, *DueDate becomes 45322; on a false answer it is left alone.
        if (m_core.palCustomerDueDate(FromVariant(Account), FromOleDate(DocDate), due))
            *DueDate = ToOleDate(due);
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::palCustomerTerms(const VARIANT* Accountno, VARIANT* Terms)
{
    if (!Terms)
        return E_POINTER;
    return Guard([&] {
        // Leaves VT_EMPTY if the core has no terms for the account; terms that exist go out as
        // text, even if they are a number.
        SetVariant(Terms, m_core.palCustomerTerms(FromVariant(Accountno)));
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::palCurrentEarnings(double aValue, VARIANT_BOOL* aUpdated)
{
    if (!aUpdated)
        return E_POINTER;
    // The amount passes through unchanged, and the truth value is the core's report on the update.
    return Guard([&] {
        *aUpdated = Bool(m_core.palCurrentEarnings(aValue));
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::palCustomerDiscDate(const VARIANT* Account, double DocDate, double* DiscDate)
{
    if (!DiscDate)
        return E_POINTER;
    return Guard([&] {
        // Follows palCustomerDueDate step by step: a starting value from the caller, the document
        // date converted, and a result written only if the core says so.
        QDateTime disc = FromOleDate(*DiscDate);
        if (m_core.palCustomerDiscDate(FromVariant(Account), FromOleDate(DocDate), disc))
            *DiscDate = ToOleDate(disc);
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::palValidGL(const VARIANT* GLCode, VARIANT_BOOL* Valid)
{
    if (!Valid)
        return E_POINTER;
    // An unsupported kind of code is a failure, not VARIANT_FALSE, so "not valid" and "could not
    // be asked" stay apart.
    return Guard([&] {
        *Valid = Bool(m_core.palValidGL(FromVariant(GLCode)));
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::palValidInventory(const VARIANT* ItemCode, std::int32_t ItemType, VARIANT_BOOL* Valid)
{
    if (!Valid)
        return E_POINTER;
    // ItemType is handed over as a bare number without a check here; the dispatch row has already
    // refused anything but an integer.
    return Guard([&] {
        *Valid = Bool(m_core.palValidInventory(FromVariant(ItemCode), ItemType));
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::palInvDocumentExists(const VARIANT* CustomerDocNo, VARIANT_BOOL* Exists)
{
    if (!Exists)
        return E_POINTER;
    // The document number goes through the same conversion as for the total and the tax amount, so
    // one variant can be used for all three.
    return Guard([&] {
        *Exists = Bool(m_core.palInvDocumentExists(FromVariant(CustomerDocNo)));
        return S_OK;
    });
}

HRESULT Tzyntbpalladium::palDBList(VARIANT* dbNames)
{
    if (!dbNames)
        return E_POINTER;
    return Guard([&] {
        // All names come back in one string variant, not in an array, so the caller has to take
        // the text apart.
        SetText(dbNames, m_core.palDBList());
        return S_OK;
    });
}

} // namespace palladium

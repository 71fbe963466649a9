/*
 * Turns result codes into the texts that users see, using a fixed table and a fallback that shows
 * the number. ComError takes its message from here when it is built from a code alone, and
 * DispatchClient does so when a server gives no text of its own.
 */
#include "platform/com/ComError.h"

namespace platform::com {

QString HResultText(HRESULT hr)
{
    // A code with its own case reads without its number, so E_FAIL gives just "Unspecified error".
    switch (hr) {
    case S_OK: return QStringLiteral("The operation completed successfully");
    case E_NOTIMPL: return QStringLiteral("Not implemented");
    case E_NOINTERFACE: return QStringLiteral("No such interface supported");
    case E_POINTER: return QStringLiteral("Invalid pointer");
    case E_FAIL: return QStringLiteral("Unspecified error");
    case E_UNEXPECTED: return QStringLiteral("Catastrophic failure");
    case E_OUTOFMEMORY: return QStringLiteral("Not enough memory resources are available to complete this operation");
    case E_INVALIDARG: return QStringLiteral("The parameter is incorrect");
    case CLASS_E_NOAGGREGATION: return QStringLiteral("Class does not support aggregation (or class object is remote)");
    case CLASS_E_CLASSNOTAVAILABLE: return QStringLiteral("ClassFactory cannot supply requested class");
    case REGDB_E_CLASSNOTREG: return QStringLiteral("Class not registered");
    case CO_E_DLLNOTFOUND: return QStringLiteral("The specified module could not be found");
    case CO_E_ERRORINDLL: return QStringLiteral("Error in the DLL");
    case DISP_E_MEMBERNOTFOUND: return QStringLiteral("Member not found");
    case DISP_E_TYPEMISMATCH: return QStringLiteral("Type mismatch");
    case DISP_E_UNKNOWNNAME: return QStringLiteral("Unknown name");
    case DISP_E_EXCEPTION: return QStringLiteral("Exception occurred");
    case DISP_E_BADPARAMCOUNT: return QStringLiteral("Invalid number of parameters");
    default:
        // The cast to unsigned keeps failure codes, which are negative, from printing with a minus
        // sign. Padding gives eight digits: S_FALSE, which has no case above, ends in
        // "(0x00000001)".
        return QStringLiteral("Unspecified error (0x%1)")
            .arg(QString::number(static_cast<std::uint32_t>(hr), 16).toUpper().rightJustified(8, u'0'));
    }
}

} // namespace platform::com

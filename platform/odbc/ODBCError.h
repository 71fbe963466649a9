#pragma once
#include "maker/EZYNError.h"

namespace platform::odbc {

// What the driver manager or driver said about a failed call (empty when it said nothing).
struct ODBCDiagnostic {
    QString state;   // five-character SQLSTATE
    int nativeCode = 0;
    QString message;
    bool IsEmpty() const { return state.isEmpty() && message.isEmpty(); }
};

// A failure of the ODBC link: the link's own text, and the driver's diagnostic when there is one.
class EODBCError : public maker::EZYNError {
public:
    explicit EODBCError(const QString& text, ODBCDiagnostic diagnostic = {})
        : maker::EZYNError(text), m_diagnostic(std::move(diagnostic))
    {
    }
    const ODBCDiagnostic& Diagnostic() const { return m_diagnostic; }
    // The driver's message when it gave one, the link's text otherwise.
    QString DriverMessage() const { return m_diagnostic.message.isEmpty() ? message() : m_diagnostic.message; }

private:
    ODBCDiagnostic m_diagnostic;
};

} // namespace platform::odbc

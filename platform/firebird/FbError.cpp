/*
 * Turns a failed client call's status vector into an exception carrying the formatted text and the
 * first error code, by which isConnectionLost tells a lost connection from other failures.
 */
#include "platform/firebird/FbError.h"
#include "platform/firebird/FbApi.h"

#include <array>

namespace platform::firebird {

FbError::FbError(const QString& message, long errorCode)
    : std::runtime_error(message.toStdString()), m_errorCode(errorCode)
{
}

bool FbError::isConnectionLost() const
{
    switch (m_errorCode) {
    case isc_network_error:
    case isc_net_read_err:
    case isc_net_write_err:
    case isc_lost_db_connection:
    case isc_shutdown:
    case isc_att_shutdown:
        return true;
    default:
        return false;
    }
}

FbError FbError::fromStatus(Firebird::IStatus* status)
{
    std::array<char, 2048> buffer{};
    util()->formatStatus(buffer.data(), static_cast<unsigned>(buffer.size()), status);
    const intptr_t* errors = status->getErrors();
    // The second element is read as a code only behind the tag isc_arg_gds; otherwise the code is
    // 0, which never counts as a lost connection.
    const long code = (errors && errors[0] == isc_arg_gds) ? static_cast<long>(errors[1]) : 0;
    return FbError(QString::fromLocal8Bit(buffer.data()).trimmed(), code);
}

} // namespace platform::firebird

#pragma once
#include <QString>
#include <stdexcept>

namespace maker {

// The exception of the shared routines; its text is meant for the user.
class EZYNError : public std::runtime_error {
public:
    explicit EZYNError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

} // namespace maker

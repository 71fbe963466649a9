#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace platform::mail {

// Posts a form to an OAuth2 token endpoint and returns the body of a 2xx answer. The endpoint
// must be https, or http on the loopback address; certificates are verified (`caFile` adds
// certificates to trust). Raises MailError with the HTTP status and the answer's body otherwise.
QByteArray postTokenRequest(const QString& endpoint, const QList<QPair<QString, QString>>& fields,
                            const QString& caFile = {}, int timeoutMs = 30000);

} // namespace platform::mail

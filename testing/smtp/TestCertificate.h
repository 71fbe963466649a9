#pragma once
#include <QString>

namespace testsupport {

// Writes a fresh self-signed certificate for "localhost" and 127.0.0.1 (EC P-256, valid one day)
// with its private key as PEM files into `folder`: cert.pem and key.pem. Raises std::runtime_error.
struct TestCertificate {
    QString certFile;
    QString keyFile;
};
TestCertificate makeTestCertificate(const QString& folder);

} // namespace testsupport

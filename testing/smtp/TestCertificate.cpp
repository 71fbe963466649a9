/*
 * Builds a self-signed certificate in memory with OpenSSL and writes it and its key to disk. The
 * fields and extensions are set first and the signature comes last, because it covers all of them.
 * Failures that go through check become std::runtime_error, and Owned frees the OpenSSL objects on
 * the way out.
 */
#include "testing/smtp/TestCertificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <ctime>
#include <functional>
#include <memory>
#include <stdexcept>

namespace testsupport {
namespace {

template <typename T, void (*Free)(T*)> using Owned = std::unique_ptr<T, decltype([](T* p) { Free(p); })>;

void check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("test certificate: ") + what);
}

// The callback follows the PEM_write functions, which return 1 on success. The file is closed
// before the result is checked, so that a failed write does not leave it open.
void writePem(const QString& path, const std::function<int(FILE*)>& write)
{
    FILE* file = std::fopen(path.toLocal8Bit().constData(), "w");
    check(file != nullptr, "cannot open output file");
    const int ok = write(file);
    std::fclose(file);
    check(ok == 1, "cannot write PEM");
}

} // namespace

TestCertificate makeTestCertificate(const QString& folder)
{
    Owned<EVP_PKEY, EVP_PKEY_free> key(EVP_EC_gen("P-256"));
    check(key != nullptr, "key generation");
    Owned<X509, X509_free> cert(X509_new());
    // The field counts from zero: 2 means X.509 version 3, which extensions require.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), long(std::time(nullptr)));
    // Starting an hour in the past tolerates a clock that runs slightly behind.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
    // Issuer equal to subject, together with signing by the certificate's own key, makes it
    // self-signed.
    X509_set_issuer_name(cert.get(), name);

    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The certificate is given as both issuer and subject for the extensions built from this
    // context.
    X509V3_set_ctx(&context, cert.get(), cert.get(), nullptr, nullptr, 0);
    for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1"},
                                     std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        Owned<X509_EXTENSION, X509_EXTENSION_free> ext(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
        check(ext && X509_add_ext(cert.get(), ext.get(), -1) == 1, "extension");
    }
    check(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0, "signing");

    TestCertificate result{folder + QStringLiteral("/cert.pem"), folder + QStringLiteral("/key.pem")};
    writePem(result.certFile, [&](FILE* f) { return PEM_write_X509(f, cert.get()); });
    writePem(result.keyFile, [&](FILE* f) { return PEM_write_PrivateKey(f, key.get(), nullptr, nullptr, 0, nullptr, nullptr); });
    return result;
}

} // namespace testsupport

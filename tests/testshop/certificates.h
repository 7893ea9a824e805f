// SPDX-License-Identifier: MIT
// Throw-away certificates for HTTPS tests: a CA and server certificates signed by it.
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>
#include <vector>

namespace kavri::test {

struct X509Free {
    void operator()(X509* cert) const noexcept { X509_free(cert); }
};
struct EvpKeyFree {
    void operator()(EVP_PKEY* key) const noexcept { EVP_PKEY_free(key); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;
using EvpKeyPtr = std::unique_ptr<EVP_PKEY, EvpKeyFree>;

struct KeyAndCertificate {
    EvpKeyPtr key;
    X509Ptr certificate;
};

class TestCa {
public:
    TestCa();  // a fresh P-256 CA, valid from yesterday for ten years
    // The CA kept in two PEM texts, as pem() and keyPem() gave them.
    TestCa(const std::string& certificatePem, const std::string& keyPem);

    // A server certificate for `names`: each entry is "DNS:host" or "IP:address".
    [[nodiscard]] KeyAndCertificate issue(const std::vector<std::string>& names) const;

    [[nodiscard]] std::string pem() const;
    [[nodiscard]] std::string keyPem() const;

private:
    KeyAndCertificate ca_;
};

}  // namespace kavri::test

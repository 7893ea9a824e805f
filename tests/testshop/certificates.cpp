// SPDX-License-Identifier: MIT
#include "testshop/certificates.h"

#include <openssl/bio.h>
#include <openssl/ec.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <stdexcept>

namespace kavri::test {

namespace {

// Makes a CA and server certificates signed by it, in memory and through OpenSSL. Both kinds start
// from newKey and newCertificate, which leave issuer and signature unset: the default constructor
// of TestCa then makes its certificate its own issuer, while issue() takes the CA's subject as
// issuer and signs with the CA's key. Issuer and extensions must be in place before X509_sign,
// because the signature covers them. pem() and keyPem() write the texts that the two-string
// constructor reads back. A step that goes through check() ends in std::runtime_error when it
// fails.
void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("certificate set-up failed: ") + what);
}

EvpKeyPtr newKey() {
    EvpKeyPtr key{EVP_EC_gen("P-256")};
    check(key != nullptr, "key");
    return key;
}

void addExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // OpenSSL works out "hash" from the key of cert and "keyid:always" from the identifier of
    // issuer, so both must already be set when the extension is made.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    check(extension != nullptr, "extension");
    // The certificate stores a duplicate, so the extension made here still has to be freed.
    X509_add_ext(cert, extension, -1);
    X509_EXTENSION_free(extension);
}

X509Ptr newCertificate(EVP_PKEY* key, const std::string& commonName) {
    // One counter for the whole process, so the CA and its server certificates differ in serial
    // number.
    static std::atomic<long> serial{1};
    X509Ptr cert{X509_new()};
    // X.509 counts versions from zero: 2 means v3, which extensions need.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial++);
    // Offsets in seconds from now; the day in the past lets a clock that runs a little behind
    // accept the certificate.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -86400);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 10L * 365 * 86400);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName.c_str()),
                               -1, -1, 0);
    return cert;
}

}  // namespace

TestCa::TestCa() {
    ca_.key = newKey();
    ca_.certificate = newCertificate(ca_.key.get(), "kavri test CA");
    X509* cert = ca_.certificate.get();
    X509_set_issuer_name(cert, X509_get_subject_name(cert));
    addExtension(cert, cert, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(cert, cert, NID_key_usage, "critical,keyCertSign,cRLSign");
    addExtension(cert, cert, NID_subject_key_identifier, "hash");
    check(X509_sign(cert, ca_.key.get(), EVP_sha256()) > 0, "CA signature");
}

KeyAndCertificate TestCa::issue(const std::vector<std::string>& names) const {
    KeyAndCertificate server;
    server.key = newKey();
    server.certificate = newCertificate(server.key.get(), "kavri test shop");
    X509* cert = server.certificate.get();
    X509_set_issuer_name(cert, X509_get_subject_name(ca_.certificate.get()));
    std::string altNames;
    for (const auto& name : names) altNames += (altNames.empty() ? "" : ",") + name;
    addExtension(cert, ca_.certificate.get(), NID_subject_alt_name, altNames);
    addExtension(cert, ca_.certificate.get(), NID_basic_constraints, "critical,CA:FALSE");
    addExtension(cert, ca_.certificate.get(), NID_ext_key_usage, "serverAuth");
    addExtension(cert, ca_.certificate.get(), NID_authority_key_identifier, "keyid:always");
    check(X509_sign(cert, ca_.key.get(), EVP_sha256()) > 0, "server signature");
    return server;
}

namespace {

using BioPtr = std::unique_ptr<BIO, decltype(&BIO_free)>;

BioPtr memoryBio() { return {BIO_new(BIO_s_mem()), &BIO_free}; }

// The BIO keeps ownership of the bytes, so they are copied out before the caller's BioPtr frees
// it.
std::string text(BIO* bio) {
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<std::size_t>(length));
}

}  // namespace

TestCa::TestCa(const std::string& certificatePem, const std::string& keyPem) {
    // These BIOs read the strings in place, so the strings must outlive them.
    BioPtr certificate{BIO_new_mem_buf(certificatePem.data(), static_cast<int>(certificatePem.size())), &BIO_free};
    BioPtr key{BIO_new_mem_buf(keyPem.data(), static_cast<int>(keyPem.size())), &BIO_free};
    ca_.certificate.reset(PEM_read_bio_X509(certificate.get(), nullptr, nullptr, nullptr));
    ca_.key.reset(PEM_read_bio_PrivateKey(key.get(), nullptr, nullptr, nullptr));
    check(ca_.certificate && ca_.key, "reading the CA");
}

std::string TestCa::pem() const {
    BioPtr bio = memoryBio();
    PEM_write_bio_X509(bio.get(), ca_.certificate.get());
    return text(bio.get());
}

std::string TestCa::keyPem() const {
    BioPtr bio = memoryBio();
    PEM_write_bio_PrivateKey(bio.get(), ca_.key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    return text(bio.get());
}

}  // namespace kavri::test

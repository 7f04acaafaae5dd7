/*
 * Creates a throwaway certificate authority in memory with OpenSSL and signs server certificates
 * with it. The constructor makes a self-signed authority, and issue then builds a fresh key and
 * certificate per call, names the authority as issuer and signs with the authority's key. Both
 * paths fill in the fields and extensions first and sign last, because the signature covers all of
 * them. Results leave as PEM text, and a failed check throws.
 */
#include "kavro_net_testing/test_server.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>

#include <stdexcept>

namespace kavro_net::testing {
namespace {

// OpenSSL objects are released by their own C functions, so each unique_ptr needs a matching
// deleter.
struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertFree {
    void operator()(X509* cert) const { X509_free(cert); }
};
struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

Key make_key() {
    Key key(EVP_EC_gen("P-256"));
    check(key != nullptr, "key");
    return key;
}

std::string pem_of(X509* cert) {
    std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    check(PEM_write_bio_X509(bio.get(), cert) == 1, "write certificate");
    // The pointer leads into the BIO's own buffer, which has no terminating zero. The text is
    // therefore copied by length before the BIO is freed.
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(n));
}

std::string pem_of(EVP_PKEY* key) {
    std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    // No cipher and no passphrase: the key is written unencrypted, so a server can load it without
    // a prompt.
    check(PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1, "write key");
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(n));
}

// The context lets values such as "hash" and "keyid:always" be computed from the two certificates,
// so the subject's public key must be set before this is called. X509_add_ext stores a copy, which
// is why the extension is freed here.
void add_extension(X509* cert, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    check(ext != nullptr, "extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

Cert make_cert(EVP_PKEY* key, const std::string& common_name, long serial) {
    Cert cert(X509_new());
    check(cert != nullptr, "certificate");
    // Versions count from zero, so 2 means X.509 v3, which extensions require.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    // Valid from an hour ago until a day from now, which tolerates a small clock difference. The
    // issuer and the signature are left to the caller.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name.c_str()),
                               -1, -1, 0);
    return cert;
}

bool is_ip(const std::string& text) {
    unsigned char buf[16];
    return inet_pton(AF_INET, text.c_str(), buf) == 1 || inet_pton(AF_INET6, text.c_str(), buf) == 1;
}

}  // namespace

struct TestCa::Impl {
    Key key;
    Cert cert;
    std::string pem;
    // Starts at 2 because the authority itself has serial 1; mutable because issue is const and
    // advances it.
    mutable long serial = 2;
};

TestCa::TestCa() : impl_(std::make_unique<Impl>()) {
    impl_->key = make_key();
    impl_->cert = make_cert(impl_->key.get(), "Kavro test authority", 1);
    X509_set_issuer_name(impl_->cert.get(), X509_get_subject_name(impl_->cert.get()));
    add_extension(impl_->cert.get(), impl_->cert.get(), NID_basic_constraints, "critical,CA:TRUE");
    add_extension(impl_->cert.get(), impl_->cert.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    // Needed by issue: the authority key identifier of an issued certificate is taken from this
    // one.
    add_extension(impl_->cert.get(), impl_->cert.get(), NID_subject_key_identifier, "hash");
    check(X509_sign(impl_->cert.get(), impl_->key.get(), EVP_sha256()) > 0, "sign authority");
    impl_->pem = pem_of(impl_->cert.get());
}

// Defined where Impl is complete, as unique_ptr requires. A moved-from TestCa holds no Impl and
// may only be destroyed or assigned to.
TestCa::~TestCa() = default;
TestCa::TestCa(TestCa&&) noexcept = default;
TestCa& TestCa::operator=(TestCa&&) noexcept = default;

const std::string& TestCa::certificate_pem() const { return impl_->pem; }

Pem TestCa::issue(const std::vector<std::string>& names) const {
    Key key = make_key();
    Cert cert = make_cert(key.get(), names.empty() ? "localhost" : names.front(), impl_->serial++);
    X509_set_issuer_name(cert.get(), X509_get_subject_name(impl_->cert.get()));
    std::string alt;
    for (const auto& n : names) {
        if (!alt.empty()) alt += ",";
        alt += (is_ip(n) ? "IP:" : "DNS:") + n;
    }
    if (!alt.empty()) add_extension(cert.get(), impl_->cert.get(), NID_subject_alt_name, alt);
    add_extension(cert.get(), impl_->cert.get(), NID_basic_constraints, "critical,CA:FALSE");
    add_extension(cert.get(), impl_->cert.get(), NID_ext_key_usage, "serverAuth");
    add_extension(cert.get(), impl_->cert.get(), NID_authority_key_identifier, "keyid:always");
    check(X509_sign(cert.get(), impl_->key.get(), EVP_sha256()) > 0, "sign certificate");
    return Pem{pem_of(cert.get()), pem_of(key.get())};
}

}  // namespace kavro_net::testing

/*
 * Issues P-256 certificates in memory with OpenSSL and returns each with its key as PEM and the
 * certificate also as DER. The public functions all go through make(), which creates a key, fills
 * in names and extensions, and signs last so that the signature covers them. For a signed
 * certificate, the authority's PEM is first parsed back into the objects that make() borrows as
 * issuer.
 */
#include "support/test_certs.hpp"

#include <openssl/bio.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace qz::client::test {

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Cert = std::unique_ptr<X509, decltype(&X509_free)>;

void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

Key new_key() {
    Key k(EVP_EC_gen("P-256"), EVP_PKEY_free);
    check(k != nullptr, "key");
    return k;
}

// The value uses OpenSSL's configuration syntax, where a leading "critical," marks the extension
// critical. X509_add_ext stores a copy, so the extension is freed here.
void add_ext(X509* cert, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    check(ext != nullptr, "extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

std::string san(const Names& n) {
    std::string out;
    for (const auto& d : n.dns) out += (out.empty() ? "" : ",") + std::string("DNS:") + d;
    for (const auto& i : n.ips) out += (out.empty() ? "" : ",") + std::string("IP:") + i;
    return out;
}

Issued pack(X509* cert, EVP_PKEY* key) {
    Issued out;
    BIO* b = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(b, cert);
    char* p = nullptr;
    long n = BIO_get_mem_data(b, &p);
    // The bytes belong to the BIO, so they are copied before it is freed.
    out.cert_pem.assign(p, static_cast<size_t>(n));
    BIO_free(b);
    b = BIO_new(BIO_s_mem());
    // No cipher is passed, so the key is written unencrypted.
    PEM_write_bio_PrivateKey(b, key, nullptr, nullptr, 0, nullptr, nullptr);
    n = BIO_get_mem_data(b, &p);
    out.key_pem.assign(p, static_cast<size_t>(n));
    BIO_free(b);
    int len = i2d_X509(cert, nullptr);
    out.cert_der.resize(static_cast<size_t>(len));
    // i2d_X509 moves the pointer it is given past the written bytes, so it gets a separate one.
    // The call above with null only measured the length.
    unsigned char* w = out.cert_der.data();
    i2d_X509(cert, &w);
    return out;
}

// Builds and signs a certificate; a null issuer makes it self-signed.
Issued make(const std::string& cn, const std::string& alt, bool ca, X509* issuer, EVP_PKEY* issuer_key) {
    Key key = new_key();
    Cert cert(X509_new(), X509_free);
    // Versions count from zero: 2 means X.509 v3, which extensions require.
    X509_set_version(cert.get(), 2);
    std::uint64_t serial = 0;
    RAND_bytes(reinterpret_cast<unsigned char*>(&serial), sizeof serial);
    // The shift clears the top bit, so the serial fits in eight DER bytes without a leading zero.
    ASN1_INTEGER_set_uint64(X509_get_serialNumber(cert.get()), serial >> 1);
    // Starting an hour back tolerates small clock differences; the certificate runs out a day from
    // now.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(cn.c_str()),
                               -1, -1, 0);
    X509* signer = issuer ? issuer : cert.get();
    // Has to follow the subject entry above, because a self-signed certificate copies its own
    // subject.
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    add_ext(cert.get(), signer, NID_basic_constraints, ca ? "critical,CA:TRUE" : "critical,CA:FALSE");
    add_ext(cert.get(), signer, NID_key_usage,
            ca ? "critical,keyCertSign,cRLSign,digitalSignature" : "critical,digitalSignature");
    if (!alt.empty()) {
        add_ext(cert.get(), signer, NID_ext_key_usage, "serverAuth");
        add_ext(cert.get(), signer, NID_subject_alt_name, alt);
    }
    // X509_sign returns the signature's size, or 0 on failure.
    check(X509_sign(cert.get(), issuer_key ? issuer_key : key.get(), EVP_sha256()) > 0, "sign");
    return pack(cert.get(), key.get());
}

Cert read_cert(const std::string& pem) {
    BIO* b = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    Cert c(PEM_read_bio_X509(b, nullptr, nullptr, nullptr), X509_free);
    // Freed before the check, so a throw does not leak it.
    BIO_free(b);
    check(c != nullptr, "read certificate");
    return c;
}

Key read_key(const std::string& pem) {
    BIO* b = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    Key k(PEM_read_bio_PrivateKey(b, nullptr, nullptr, nullptr), EVP_PKEY_free);
    BIO_free(b);
    check(k != nullptr, "read key");
    return k;
}

} // namespace

Issued self_signed(const Names& names) { return make(names.common_name, san(names), false, nullptr, nullptr); }

Issued authority(const std::string& common_name) { return make(common_name, "", true, nullptr, nullptr); }

Issued signed_by(const Issued& ca, const Names& names) {
    Cert c = read_cert(ca.cert_pem);
    Key k = read_key(ca.key_pem);
    // make() only borrows the two pointers; c and k own the objects until it returns.
    return make(names.common_name, san(names), false, c.get(), k.get());
}

} // namespace qz::client::test

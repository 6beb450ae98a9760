// Sealing and opening of bodies and frames on OpenSSL (HKDF-SHA256, AES-256-GCM, RAND_bytes).
#include "qz/protocol/transport.hpp"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <memory>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>

namespace qz::protocol::transport {

SecretBytes& SecretBytes::operator=(const SecretBytes& other) {
    if (this != &other) {
        wipe();
        bytes_ = other.bytes_;
    }
    return *this;
}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
    if (this != &other) {
        wipe();
        bytes_ = std::move(other.bytes_);
    }
    return *this;
}

SecretBytes::~SecretBytes() {
    wipe();
}

void SecretBytes::wipe() noexcept {
    if (!bytes_.empty())
        OPENSSL_cleanse(bytes_.data(), bytes_.size());
    bytes_.clear();
}

namespace {

constexpr std::size_t kKeySize = 32;
// EVP update calls take an int length; longer bodies go through in slices of this size.
constexpr std::size_t kSlice = std::size_t{1} << 30;

// Fetched once: fetching per message would cost a provider lookup each time.
const EVP_CIPHER* aes_gcm() {
    static EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
    return cipher;
}

struct MacCtxFree {
    void operator()(EVP_MAC_CTX* c) const { EVP_MAC_CTX_free(c); }
};
using MacCtx = std::unique_ptr<EVP_MAC_CTX, MacCtxFree>;

// An HMAC-SHA256 context with its digest already chosen; copying it per use skips the digest
// lookup that choosing the digest costs each time (the HKDF provider of OpenSSL 3.0 cannot be
// copied, so HKDF is spelled out below). One per thread: contexts are not shared.
const EVP_MAC_CTX* hmac_template() {
    thread_local MacCtx ctx = [] {
        MacCtx c;
        EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
        if (mac == nullptr)
            return c;
        c.reset(EVP_MAC_CTX_new(mac));
        EVP_MAC_free(mac);
        char digest[] = "SHA256";
        const OSSL_PARAM params[] = {
            OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
            OSSL_PARAM_construct_end(),
        };
        if (c && EVP_MAC_CTX_set_params(c.get(), params) != 1)
            c.reset();
        return c;
    }();
    return ctx.get();
}

// out = HMAC-SHA256(key, a | b); out holds 32 bytes.
bool hmac(ByteView key, ByteView a, ByteView b, unsigned char* out) {
    const EVP_MAC_CTX* base = hmac_template();
    if (base == nullptr)
        return false;
    MacCtx ctx(EVP_MAC_CTX_dup(base));
    std::size_t len = 0;
    return ctx && EVP_MAC_init(ctx.get(), key.data(), key.size(), nullptr) == 1 &&
           EVP_MAC_update(ctx.get(), a.data(), a.size()) == 1 &&
           EVP_MAC_update(ctx.get(), b.data(), b.size()) == 1 &&
           EVP_MAC_final(ctx.get(), out, &len, kKeySize) == 1 && len == kKeySize;
}

struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

// A derived message key, wiped when dropped.
struct Key {
    unsigned char bytes[kKeySize];
    ~Key() { OPENSSL_cleanse(bytes, sizeof bytes); }
};

// HKDF-SHA256 (RFC 5869) with a 32-byte output, which is the first expand block alone:
// PRK = HMAC(salt, secret); key = HMAC(PRK, label | context | 0x01).
bool derive_key(ByteView secret, const std::uint8_t* salt, std::string_view context, Key& key) {
    Key prk;
    static constexpr std::uint8_t kBlockOne = 0x01;
    std::string info;
    info.reserve(kSealLabel.size() + context.size());
    info.append(kSealLabel).append(context);
    return hmac({salt, kSaltSize}, secret, {}, prk.bytes) &&
           hmac(prk.bytes, as_bytes(info), {&kBlockOne, 1}, key.bytes);
}

// Runs the cipher over n bytes from in to out (which may be the same place).
bool crypt(EVP_CIPHER_CTX* c, bool encrypt, const std::uint8_t* in, std::uint8_t* out,
           std::size_t n) {
    while (n > 0) {
        const std::size_t step = std::min(n, kSlice);
        int len = 0;
        const int ok = encrypt ? EVP_EncryptUpdate(c, out, &len, in, static_cast<int>(step))
                               : EVP_DecryptUpdate(c, out, &len, in, static_cast<int>(step));
        if (ok != 1 || static_cast<std::size_t>(len) != step)
            return false;
        in += step;
        out += step;
        n -= step;
    }
    return true;
}

// Starts AES-256-GCM under key and the body's nonce, with the context as additional data.
CipherCtx start(bool encrypt, const Key& key, const std::uint8_t* nonce, std::string_view context) {
    if (aes_gcm() == nullptr || context.size() > INT_MAX)
        return nullptr;
    CipherCtx c(EVP_CIPHER_CTX_new());
    if (!c)
        return nullptr;
    const int ok = encrypt ? EVP_EncryptInit_ex2(c.get(), aes_gcm(), key.bytes, nonce, nullptr)
                           : EVP_DecryptInit_ex2(c.get(), aes_gcm(), key.bytes, nonce, nullptr);
    if (ok != 1)
        return nullptr;
    int len = 0;
    const auto* aad = reinterpret_cast<const unsigned char*>(context.data());
    const int n = static_cast<int>(context.size());
    if ((encrypt ? EVP_EncryptUpdate(c.get(), nullptr, &len, aad, n)
                 : EVP_DecryptUpdate(c.get(), nullptr, &len, aad, n)) != 1)
        return nullptr;
    return c;
}

} // namespace

std::optional<Bytes> seal(ByteView secret, std::string_view context, ByteView plaintext) {
    if (secret.empty() || plaintext.size() > SIZE_MAX - kSealOverhead)
        return std::nullopt;
    Bytes out(plaintext.size() + kSealOverhead);
    std::memcpy(out.data(), kSealMagic.data(), kSealMagic.size());
    if (RAND_bytes(out.data() + kSealMagic.size(), kSaltSize + kNonceSize) != 1)
        return std::nullopt;
    Key key;
    if (!derive_key(secret, out.data() + 4, context, key))
        return std::nullopt;
    CipherCtx c = start(true, key, out.data() + 4 + kSaltSize, context);
    std::uint8_t* body = out.data() + kHeaderSize;
    int len = 0;
    // Encrypting straight from the caller's plaintext into the final buffer is one pass.
    if (!c || !crypt(c.get(), true, plaintext.data(), body, plaintext.size()) ||
        EVP_EncryptFinal_ex(c.get(), body + plaintext.size(), &len) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.get(), EVP_CTRL_AEAD_GET_TAG, kTagSize, body + plaintext.size()) != 1)
        return std::nullopt;
    return out;
}

std::optional<MutableBytes> open(ByteView secret, std::string_view context, MutableBytes body) {
    if (body.size() < kSealOverhead ||
        std::memcmp(body.data(), kSealMagic.data(), kSealMagic.size()) != 0 || secret.empty())
        return std::nullopt;
    Key key;
    if (!derive_key(secret, body.data() + 4, context, key))
        return std::nullopt;
    CipherCtx c = start(false, key, body.data() + 4 + kSaltSize, context);
    const std::size_t n = body.size() - kSealOverhead;
    std::uint8_t* text = body.data() + kHeaderSize;
    int len = 0;
    if (!c || !crypt(c.get(), false, text, text, n) ||
        EVP_CIPHER_CTX_ctrl(c.get(), EVP_CTRL_AEAD_SET_TAG, kTagSize, text + n) != 1 ||
        EVP_DecryptFinal_ex(c.get(), text + n, &len) != 1)
        return std::nullopt;
    return body.subspan(kHeaderSize, n);
}

std::string http_context(std::string_view method, std::string_view path, std::string_view nonce) {
    std::string out;
    out.reserve(kRequestTag.size() + nonce.size() + method.size() + path.size() + 3);
    out.append(kRequestTag).append("/").append(nonce).append("/").append(method).append("/");
    out.append(path);
    return out;
}

std::string answer_context(std::uint16_t status, std::string_view request_context) {
    std::string out;
    out.reserve(kAnswerTag.size() + 7 + request_context.size());
    out.append(kAnswerTag).append("/").append(std::to_string(status)).append("/");
    out.append(request_context);
    return out;
}

Frames::Frames(ByteView secret, std::string_view stream_id, bool server_direction,
               std::uint64_t counter)
    : secret_(secret), counter_(counter) {
    prefix_.append(kStreamTag).append("/").append(stream_id).append("/");
    prefix_.append(server_direction ? kServerWord : kClientWord);
}

std::optional<std::string> Frames::next_context() {
    if (counter_ == UINT64_MAX)
        return std::nullopt;
    ++counter_;
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, counter_).ptr;
    std::string context;
    context.reserve(prefix_.size() + 1 + static_cast<std::size_t>(end - digits));
    context.append(prefix_).append("/").append(digits, end);
    return context;
}

std::optional<Bytes> Frames::encode(ByteView plaintext) {
    const auto context = next_context();
    if (!context)
        return std::nullopt;
    return seal(secret_.view(), *context, plaintext);
}

std::optional<MutableBytes> Frames::decode(MutableBytes frame) {
    const auto context = next_context();
    if (!context)
        return std::nullopt;
    return open(secret_.view(), *context, frame);
}

} // namespace qz::protocol::transport

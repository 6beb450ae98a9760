/*
 * Agrees on keys with a peer and encrypts the frames between the two, with SHA-256 and hex helpers
 * alongside. A Handshake makes an X25519 key pair, key_message gives the bytes for the peer, and
 * finish uses the peer's message to derive one AES-256-GCM key per direction, held by a Sealer and
 * an Opener. The nonce is not part of a frame: each end counts frames, so they must be opened in
 * the order they were sealed, with none left out.
 */
#include "qz/client/p2p/p2p_crypto.hpp"

#include <climits>
#include <cstring>
#include <new>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <string>

namespace qz::client::p2p_crypto {

namespace {

// Zeroes a stack buffer of key material when the scope is left.
template <std::size_t N> struct Wiped {
    std::array<std::uint8_t, N> bytes{};
    ~Wiped() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

// Sets cipher and key once, without a nonce. seal and open later pass just the nonce, and the
// context keeps the key from frame to frame.
detail::Cipher make_cipher(std::span<const std::uint8_t, kKeySize> key, bool encrypt) {
    detail::Cipher c(EVP_CIPHER_CTX_new());
    if (!c)
        return nullptr;
    const int ok =
        encrypt ? EVP_EncryptInit_ex(c.get(), EVP_aes_256_gcm(), nullptr, key.data(), nullptr)
                : EVP_DecryptInit_ex(c.get(), EVP_aes_256_gcm(), nullptr, key.data(), nullptr);
    if (ok != 1)
        return nullptr;
    return c;
}

struct KdfFree {
    void operator()(EVP_KDF_CTX* c) const { EVP_KDF_CTX_free(c); }
};

// One HKDF-SHA256 step; mode is EVP_KDF_HKDF_MODE_EXTRACT_ONLY or EXPAND_ONLY.
bool hkdf(int mode, std::span<const std::uint8_t> key, std::span<const std::uint8_t> salt_or_info,
          std::span<std::uint8_t> out) {
    EVP_KDF* kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
    if (kdf == nullptr)
        return false;
    std::unique_ptr<EVP_KDF_CTX, KdfFree> ctx(EVP_KDF_CTX_new(kdf));
    // The context keeps its own reference to the algorithm, so this one can be released at once,
    // even if no context was made.
    EVP_KDF_free(kdf);
    if (!ctx)
        return false;
    // A mutable array because the parameter constructor takes a non-const char pointer; the length
    // 0 given there makes OpenSSL measure the string.
    char digest[] = "SHA256";
    // The mode decides what the third argument means: the salt for extract, the info text for
    // expand.
    const bool extract = mode == EVP_KDF_HKDF_MODE_EXTRACT_ONLY;
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_int(OSSL_KDF_PARAM_MODE, &mode),
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<std::uint8_t*>(key.data()),
                                          key.size()),
        OSSL_PARAM_construct_octet_string(extract ? OSSL_KDF_PARAM_SALT : OSSL_KDF_PARAM_INFO,
                                          const_cast<std::uint8_t*>(salt_or_info.data()),
                                          salt_or_info.size()),
        OSSL_PARAM_construct_end(),
    };
    // Extract needs "out" to be exactly as long as the digest, 32 bytes; expand fills the length
    // it is given, within HKDF's limit.
    return EVP_KDF_derive(ctx.get(), out.data(), out.size(), params) == 1;
}

void append(Bytes& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}
void append(Bytes& out, std::span<const std::uint8_t> bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

} // namespace

void detail::CipherFree::operator()(EVP_CIPHER_CTX* ctx) const {
    EVP_CIPHER_CTX_free(ctx);
}
void detail::PkeyFree::operator()(EVP_PKEY* key) const {
    EVP_PKEY_free(key);
}

std::array<std::uint8_t, kNonceSize> frame_nonce(std::uint64_t counter) {
    // The counter goes big-endian into the last eight bytes, with zeros before it: 258 (0x0102)
    // ends in 01 02. GCM must not see a nonce twice under one key, so a counter must not restart
    // while its key is in use.
    std::array<std::uint8_t, kNonceSize> nonce{};
    for (int i = 0; i < 8; ++i)
        nonce[kNonceSize - 1 - i] = static_cast<std::uint8_t>(counter >> (8 * i));
    return nonce;
}

std::optional<Sealer> Sealer::create(std::span<const std::uint8_t, kKeySize> key) {
    auto c = make_cipher(key, true);
    if (!c)
        return std::nullopt;
    return Sealer(std::move(c));
}

bool Sealer::seal(Bytes& frame) {
    // OpenSSL takes lengths as int, so a longer frame could not be passed on whole.
    if (frame.size() > static_cast<std::size_t>(INT_MAX))
        return false;
    const auto nonce = frame_nonce(counter_);
    int n = 0;
    // Encrypts in place: GCM output is as long as its input, so the frame grows only when the tag
    // is added. The null cipher and key keep those set by make_cipher.
    if (EVP_EncryptInit_ex(cipher_.get(), nullptr, nullptr, nullptr, nonce.data()) != 1 ||
        EVP_EncryptUpdate(cipher_.get(), frame.data(), &n, frame.data(),
                          static_cast<int>(frame.size())) != 1 ||
        EVP_EncryptFinal_ex(cipher_.get(), frame.data() + n, &n) != 1)
        return false;
    const std::size_t body = frame.size();
    frame.resize(body + kTagSize); // within the capacity the frame was made with
    // The tag is available only after EncryptFinal.
    if (EVP_CIPHER_CTX_ctrl(cipher_.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, frame.data() + body) !=
        1) {
        frame.resize(body);
        return false;
    }
    // Moves on only with a finished frame, since a gap in the count would put the peer's Opener
    // out of step.
    ++counter_;
    return true;
}

std::optional<Opener> Opener::create(std::span<const std::uint8_t, kKeySize> key) {
    auto c = make_cipher(key, false);
    if (!c)
        return std::nullopt;
    return Opener(std::move(c));
}

std::optional<Opened> Opener::open(Bytes frame) {
    if (frame.size() < kTagSize || frame.size() > static_cast<std::size_t>(INT_MAX))
        return std::nullopt;
    const std::size_t body = frame.size() - kTagSize;
    const auto nonce = frame_nonce(counter_);
    int n = 0;
    // The tag must be set before DecryptFinal, which checks it. Until that succeeds, the plaintext
    // already written into the frame is unverified.
    if (EVP_DecryptInit_ex(cipher_.get(), nullptr, nullptr, nullptr, nonce.data()) != 1 ||
        EVP_DecryptUpdate(cipher_.get(), frame.data(), &n, frame.data(), static_cast<int>(body)) !=
            1 ||
        EVP_CIPHER_CTX_ctrl(cipher_.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, frame.data() + body) !=
            1 ||
        EVP_DecryptFinal_ex(cipher_.get(), frame.data() + n, &n) != 1) {
        // Nothing of a frame that fails its tag is handed on.
        OPENSSL_cleanse(frame.data(), frame.size());
        return std::nullopt;
    }
    // Counted before the empty-body check, because the sealing side spent a nonce on that frame
    // too. A frame that fails its tag leaves the counter alone, so the expected frame can still be
    // opened after it.
    ++counter_;
    if (body == 0)
        return std::nullopt;
    frame.resize(body);
    // The first plaintext byte is split from the rest: 07 61 62 becomes 07 and the payload 61 62.
    // Braces evaluate left to right, so front() is read before the frame is moved.
    Opened out{frame.front(), std::move(frame)};
    out.payload.erase(out.payload.begin());
    return out;
}

std::optional<Handshake> Handshake::create() {
    Handshake h;
    h.private_.reset(EVP_PKEY_Q_keygen(nullptr, nullptr, "X25519"));
    if (!h.private_)
        return std::nullopt;
    // Goes in as the size of the buffer and comes back as the number of bytes written.
    std::size_t len = h.public_.size();
    if (EVP_PKEY_get_raw_public_key(h.private_.get(), h.public_.data(), &len) != 1 ||
        len != kPublicKeySize)
        return std::nullopt;
    return h;
}

Bytes Handshake::key_message() const {
    Bytes out;
    out.reserve(kKeyMessageSize);
    out.push_back(kKeyMessageTag);
    append(out, public_);
    return out;
}

// The handshake is taken by value and its private key dropped after one exchange. The two sides
// must pass the same salt and opposite is_sender values; otherwise their keys differ, which shows
// only when a frame fails to open.
std::optional<Keys> Handshake::finish(Handshake handshake,
                                      std::span<const std::uint8_t> peer_message,
                                      std::span<const std::uint8_t, kSaltSize> salt,
                                      bool is_sender) {
    if (!handshake.private_ || peer_message.size() != kKeyMessageSize ||
        peer_message[0] != kKeyMessageTag)
        return std::nullopt;
    auto peer_key = peer_message.subspan<1, kPublicKeySize>();
    // A message carrying our own public key is our own message come back, so it is refused.
    if (std::memcmp(peer_key.data(), handshake.public_.data(), kPublicKeySize) == 0)
        return std::nullopt;

    std::unique_ptr<EVP_PKEY, detail::PkeyFree> peer(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, peer_key.data(), peer_key.size()));
    if (!peer)
        return std::nullopt;
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> derive(
        EVP_PKEY_CTX_new_from_pkey(nullptr, handshake.private_.get(), nullptr), &EVP_PKEY_CTX_free);
    // Wiped on each way out, as are prk and both direction keys below.
    Wiped<32> shared;
    std::size_t shared_len = shared.bytes.size();
    if (!derive || EVP_PKEY_derive_init(derive.get()) != 1 ||
        EVP_PKEY_derive_set_peer(derive.get(), peer.get()) != 1 ||
        EVP_PKEY_derive(derive.get(), shared.bytes.data(), &shared_len) != 1 ||
        shared_len != shared.bytes.size())
        return std::nullopt;
    // The context holds its own reference to the private key, so both must go for the key to be
    // freed at this point.
    derive.reset();
    handshake.private_.reset();

    Wiped<32> prk;
    // Extract mixes the shared secret with the salt into prk; direction_key then expands prk once
    // for each direction.
    if (!hkdf(EVP_KDF_HKDF_MODE_EXTRACT_ONLY, shared.bytes, salt, prk.bytes))
        return std::nullopt;

    // Both sides put the sender's key first, so they form the same info texts.
    std::span<const std::uint8_t> sender_key =
        is_sender ? std::span<const std::uint8_t>(handshake.public_) : peer_key;
    std::span<const std::uint8_t> receiver_key =
        is_sender ? peer_key : std::span<const std::uint8_t>(handshake.public_);
    auto direction_key = [&](std::string_view direction, Wiped<kKeySize>& out) {
        Bytes info;
        // The info text is protocol label, direction, sender key, receiver key. The direction
        // makes the two keys differ, and the public keys tie them to this exchange.
        info.reserve(kProtocolLabel.size() + direction.size() + 2 * kPublicKeySize);
        append(info, kProtocolLabel);
        append(info, direction);
        append(info, sender_key);
        append(info, receiver_key);
        return hkdf(EVP_KDF_HKDF_MODE_EXPAND_ONLY, prk.bytes, info, out.bytes);
    };
    Wiped<kKeySize> s2r;
    Wiped<kKeySize> r2s;
    if (!direction_key(kSenderToReceiverLabel, s2r) || !direction_key(kReceiverToSenderLabel, r2s))
        return std::nullopt;

    // Mirrored on the two sides: the sender seals with s2r and the receiver opens with it, and the
    // other way round for r2s.
    auto sealer = Sealer::create(is_sender ? s2r.bytes : r2s.bytes);
    auto opener = Opener::create(is_sender ? r2s.bytes : s2r.bytes);
    if (!sealer || !opener)
        return std::nullopt;
    return Keys{std::move(*sealer), std::move(*opener)};
}

void detail::DigestFree::operator()(EVP_MD_CTX* c) const {
    EVP_MD_CTX_free(c);
}

Sha256::Sha256() : ctx_(EVP_MD_CTX_new()) {
    // A failed initialisation throws just like a failed allocation, so a constructed object is
    // ready for update.
    if (!ctx_ || EVP_DigestInit_ex(ctx_.get(), EVP_sha256(), nullptr) != 1)
        throw std::bad_alloc();
}

void Sha256::update(std::span<const std::uint8_t> bytes) {
    EVP_DigestUpdate(ctx_.get(), bytes.data(), bytes.size());
}

std::array<std::uint8_t, 32> Sha256::finish() {
    std::array<std::uint8_t, 32> out{};
    unsigned int n = 0;
    EVP_DigestFinal_ex(ctx_.get(), out.data(), &n);
    // Starts a new digest, so the object can be used for the next input. Calling finish without
    // any update gives the digest of zero bytes.
    EVP_DigestInit_ex(ctx_.get(), EVP_sha256(), nullptr);
    return out;
}

} // namespace qz::client::p2p_crypto

namespace qz::client::p2p {

std::string hex(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(bytes.size() * 2, '0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // High half first: 0xa3 gives "a" from 10, then "3". Empty input gives an empty string.
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 0xf];
    }
    return out;
}

} // namespace qz::client::p2p

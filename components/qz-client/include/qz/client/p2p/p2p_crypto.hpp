#pragma once
// The relay link's own key agreement and frame sealing: an ephemeral X25519 key per connection
// attempt, HKDF-SHA256 over the shared secret with the transfer id as salt, one AES-256-GCM key
// per direction, and a 64-bit frame counter per key as nonce. The relay server sees only
// ciphertext. Key material is wiped when its holder goes.
//
//     auto mine = Handshake::create();                  // none when no key can be made
//     send(mine->key_message());                        // 0x01, then the public key
//     auto keys = Handshake::finish(std::move(*mine), peer_message, salt, is_sender);
//     keys->sealer.seal(frame);  keys->opener.open(sealed);

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The three labels of the key derivation. Both clients must use the same values; they are build
// settings (CMake cache variables QZ_RELAY_LABEL, QZ_RELAY_S2R_LABEL, QZ_RELAY_R2S_LABEL) like
// the sealing words of qz/protocol/transport_constants.hpp.
#ifndef QZ_RELAY_LABEL
#define QZ_RELAY_LABEL "norvale-relay-link-v1"
#endif
#ifndef QZ_RELAY_S2R_LABEL
#define QZ_RELAY_S2R_LABEL "sender-to-receiver"
#endif
#ifndef QZ_RELAY_R2S_LABEL
#define QZ_RELAY_R2S_LABEL "receiver-to-sender"
#endif

typedef struct evp_pkey_st EVP_PKEY;
typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;
typedef struct evp_md_ctx_st EVP_MD_CTX;

namespace qz::client::p2p_crypto {

inline constexpr std::string_view kProtocolLabel = QZ_RELAY_LABEL;
inline constexpr std::string_view kSenderToReceiverLabel = QZ_RELAY_S2R_LABEL;
inline constexpr std::string_view kReceiverToSenderLabel = QZ_RELAY_R2S_LABEL;
// The peer forms the same info texts from the same lengths; another length is a build mistake.
static_assert(kProtocolLabel.size() == 21, "the relay protocol label is 21 bytes");
static_assert(kSenderToReceiverLabel.size() == 18 && kReceiverToSenderLabel.size() == 18,
              "the relay direction labels are 18 bytes");
static_assert(kSenderToReceiverLabel != kReceiverToSenderLabel, "one key per direction");

inline constexpr std::size_t kPublicKeySize = 32;
inline constexpr std::size_t kKeySize = 32;
inline constexpr std::size_t kNonceSize = 12;
inline constexpr std::size_t kTagSize = 16;
inline constexpr std::size_t kSaltSize = 16; // the transfer id's bytes
inline constexpr std::uint8_t kKeyMessageTag = 0x01;
inline constexpr std::size_t kKeyMessageSize = 1 + kPublicKeySize;

using Bytes = std::vector<std::uint8_t>;

// Four zero bytes, then the counter big-endian.
std::array<std::uint8_t, kNonceSize> frame_nonce(std::uint64_t counter);

namespace detail {
struct CipherFree {
    void operator()(EVP_CIPHER_CTX* ctx) const;
};
struct PkeyFree {
    void operator()(EVP_PKEY* key) const;
};
// An AES-256-GCM context holding one key's schedule; OpenSSL wipes it when it is freed.
using Cipher = std::unique_ptr<EVP_CIPHER_CTX, CipherFree>;
} // namespace detail

// The sealing key of one direction with its frame counter; owned by the relay writer.
class Sealer {
public:
    // None when the key cannot be installed.
    static std::optional<Sealer> create(std::span<const std::uint8_t, kKeySize> key);

    // Seals `frame` in place with the next nonce and empty associated data, and appends the
    // tag. False on failure, counter unchanged.
    bool seal(Bytes& frame);
    std::uint64_t counter() const { return counter_; }

private:
    explicit Sealer(detail::Cipher c) : cipher_(std::move(c)) {}
    detail::Cipher cipher_;
    std::uint64_t counter_ = 0;
};

// A frame after opening: its kind byte and the payload after it.
struct Opened {
    std::uint8_t kind = 0;
    Bytes payload;
};

// The opening key of the other direction with its frame counter; owned by the relay reader.
class Opener {
public:
    static std::optional<Opener> create(std::span<const std::uint8_t, kKeySize> key);

    // Opens one sealed frame (ciphertext, then the tag) in place. None for a frame shorter than
    // the tag or that fails to open (counter unchanged), and for an empty plaintext (counter
    // advanced).
    std::optional<Opened> open(Bytes frame);
    std::uint64_t counter() const { return counter_; }

private:
    explicit Opener(detail::Cipher c) : cipher_(std::move(c)) {}
    detail::Cipher cipher_;
    std::uint64_t counter_ = 0;
};

struct Keys {
    Sealer sealer; // key S→R for the sender, R→S for the receiver
    Opener opener; // the other one
};

// One side's ephemeral key for one connection attempt.
class Handshake {
public:
    // None when the secure random source or the key generation fails.
    static std::optional<Handshake> create();

    const std::array<std::uint8_t, kPublicKeySize>& public_key() const { return public_; }
    // The unsealed key message: kKeyMessageTag, then the public key.
    Bytes key_message() const;

    // Agrees the two direction keys with the peer's key message; none when the message is not
    // kKeyMessageSize bytes starting with the tag, repeats this side's own key, or any step of
    // the agreement fails. The private key is gone afterwards either way.
    static std::optional<Keys> finish(Handshake handshake,
                                      std::span<const std::uint8_t> peer_message,
                                      std::span<const std::uint8_t, kSaltSize> salt,
                                      bool is_sender);

private:
    Handshake() = default;
    std::unique_ptr<EVP_PKEY, detail::PkeyFree> private_;
    std::array<std::uint8_t, kPublicKeySize> public_{};
};

namespace detail {
struct DigestFree {
    void operator()(EVP_MD_CTX* c) const;
};
} // namespace detail

// The running SHA-256 of a file's bytes, as both ends of a transfer compute it.
class Sha256 {
public:
    Sha256();
    void update(std::span<const std::uint8_t> bytes);
    // The digest; the state starts afresh afterwards.
    std::array<std::uint8_t, 32> finish();

private:
    std::unique_ptr<EVP_MD_CTX, detail::DigestFree> ctx_;
};

} // namespace qz::client::p2p_crypto

namespace qz::client::p2p {

// Lower-case hexadecimal, two digits per byte, most significant nibble first.
std::string hex(std::span<const std::uint8_t> bytes);

} // namespace qz::client::p2p

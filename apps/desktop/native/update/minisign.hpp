#pragma once
// Signatures of update packages: the minisign format, Ed25519 over the BLAKE2b-512 hash of the
// package (the "ED" algorithm). The legacy algorithm that signs the whole package ("Ed") is
// refused, so a package is always hashed once, while it downloads.

#include "qz/protocol/result.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace qz::desktop::update::minisign {

using KeyId = std::array<std::uint8_t, 8>;

struct PublicKey {
    KeyId id{};
    std::array<std::uint8_t, 32> key{};
};

struct Signature {
    KeyId key_id{};
    std::array<std::uint8_t, 64> signature{};
    std::string trusted_comment;
    std::array<std::uint8_t, 64> global_signature{};
};

// The build's key setting: Base64 of a two-line public-key file (comment, key line).
qz::Result<PublicKey, std::string> read_public_key(std::string_view base64_file);

// A signature file as text: four lines (untrusted comment, signature, trusted comment, global
// signature), a final line end optional.
qz::Result<Signature, std::string> read_signature(std::string_view file);

// Checks one package as it streams past. Not thread-safe; one package per verifier.
class Verifier {
public:
    // Fails at once when the signature was made by another key.
    static qz::Result<Verifier, std::string> start(const PublicKey& key, Signature signature);
    Verifier(Verifier&&) noexcept;
    Verifier& operator=(Verifier&&) noexcept;
    ~Verifier();

    void update(std::span<const std::uint8_t> bytes);
    // Both the package's signature and the global one over the trusted comment.
    qz::Result<void, std::string> finish();

private:
    struct Hash;
    Verifier(PublicKey key, Signature signature, std::unique_ptr<Hash> hash);
    PublicKey key_;
    Signature signature_;
    std::unique_ptr<Hash> hash_;
};

} // namespace qz::desktop::update::minisign

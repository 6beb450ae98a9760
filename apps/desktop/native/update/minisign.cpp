/*
 * Reads minisign keys and signatures and checks a package against them while it arrives in pieces.
 * The two read functions turn text into fixed-size records; Verifier::start compares their key ids
 * and opens a BLAKE2b-512 hash, update feeds it, and finish checks both signatures. The order is
 * start, update with the bytes in package order, then finish once. Failures come back as user
 * texts from texts.hpp.
 */
#include "update/minisign.hpp"

#include "base64.hpp"
#include "update/texts.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <vector>

namespace qz::desktop::update::minisign {

namespace {

// The final blank belongs to the prefix, so a line that ends right after the colon is refused.
constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";
// The two-byte algorithm tags: keys are always "Ed"; "ED" signs the BLAKE2b-512 hash.
constexpr std::string_view kKeyAlgorithm = "Ed";
constexpr std::string_view kHashedAlgorithm = "ED";

std::string error(std::string_view text) { return std::string(text); }

// The lines of a small text file; one final line end is not a line of its own.
std::vector<std::string_view> lines(std::string_view text) {
    // The results are views, so the text must outlive them. Only one final line end is dropped:
    // "a\n\n" gives "a" and an empty line, which the callers' exact line counts then refuse. Empty
    // text gives one empty line.
    std::vector<std::string_view> out;
    if (text.ends_with('\n')) text.remove_suffix(1);
    for (;;) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        out.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return out;
}

// Does no range check of its own; callers test the exact size first, so that at + N stays inside
// the source.
template <std::size_t N> void copy(std::array<std::uint8_t, N>& to, const std::vector<std::uint8_t>& from, std::size_t at) {
    std::copy_n(from.begin() + static_cast<std::ptrdiff_t>(at), N, to.begin());
}

bool tagged(const std::vector<std::uint8_t>& bytes, std::string_view tag) {
    return bytes.size() >= 2 && bytes[0] == static_cast<std::uint8_t>(tag[0]) &&
           bytes[1] == static_cast<std::uint8_t>(tag[1]);
}

bool ed25519_verify(const PublicKey& key, std::span<const std::uint8_t> message,
                    const std::array<std::uint8_t, 64>& signature) {
    EVP_PKEY* pkey = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.key.data(), key.key.size());
    if (pkey == nullptr) return false;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // Ed25519 in OpenSSL takes no separate digest and works in one shot, hence the null digest
    // type and no update step. Comparing with 1 matters because errors may be negative, which
    // would count as true.
    const bool ok = ctx != nullptr && EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, pkey) == 1 &&
                    EVP_DigestVerify(ctx, signature.data(), signature.size(), message.data(), message.size()) == 1;
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(pkey);
    return ok;
}

} // namespace

qz::Result<PublicKey, std::string> read_public_key(std::string_view base64_file) {
    // An empty setting means a build without a key and gets its own text, apart from a damaged
    // key.
    if (base64_file.empty()) return qz::unexpected(error(texts::kNoKey));
    const auto file = base64::decode(base64_file);
    if (!file) return qz::unexpected(error(texts::kBadKey));
    const auto l = lines(std::string_view(reinterpret_cast<const char*>(file->data()), file->size()));
    if (l.size() != 2 || !l[0].starts_with(kUntrusted)) return qz::unexpected(error(texts::kBadKey));
    const auto raw = base64::decode(l[1]);
    // The 42 bytes are the tag at 0, the id at 2 and the key at 10, which is where the copies
    // below start.
    if (!raw || raw->size() != 2 + 8 + 32 || !tagged(*raw, kKeyAlgorithm))
        return qz::unexpected(error(texts::kBadKey));
    PublicKey key;
    copy(key.id, *raw, 2);
    copy(key.key, *raw, 10);
    return key;
}

qz::Result<Signature, std::string> read_signature(std::string_view file) {
    const auto l = lines(file);
    if (l.size() != 4 || !l[0].starts_with(kUntrusted) || !l[2].starts_with(kTrusted))
        return qz::unexpected(error(texts::kBadSignatureFile));
    const auto raw = base64::decode(l[1]);
    const auto global = base64::decode(l[3]);
    if (!raw || raw->size() != 2 + 8 + 64 || !global || global->size() != 64)
        return qz::unexpected(error(texts::kBadSignatureFile));
    // Tested after the size, so a well-formed file with another tag gets this more precise text.
    if (!tagged(*raw, kHashedAlgorithm)) return qz::unexpected(error(texts::kUnsupportedAlgorithm));
    Signature s;
    copy(s.key_id, *raw, 2);
    copy(s.signature, *raw, 10);
    // Kept without its prefix, because the global signature covers only the text after it.
    s.trusted_comment = std::string(l[2].substr(kTrusted.size()));
    copy(s.global_signature, *global, 0);
    return s;
}

// The context may be null after construction; start tests it before use.
struct Verifier::Hash {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~Hash() { EVP_MD_CTX_free(ctx); }
};

Verifier::Verifier(PublicKey key, Signature signature, std::unique_ptr<Hash> hash)
    : key_(key), signature_(std::move(signature)), hash_(std::move(hash)) {}
// Defined here because the header only declares Hash, and unique_ptr needs the complete type to
// delete it. A moved-from verifier has no hash and must not be used for update or finish.
Verifier::Verifier(Verifier&&) noexcept = default;
Verifier& Verifier::operator=(Verifier&&) noexcept = default;
Verifier::~Verifier() = default;

qz::Result<Verifier, std::string> Verifier::start(const PublicKey& key, Signature signature) {
    // Equal ids only show that the right key was probably chosen; the proof comes in finish.
    if (signature.key_id != key.id) return qz::unexpected(error(texts::kOtherKey));
    auto hash = std::make_unique<Hash>();
    if (hash->ctx == nullptr || EVP_DigestInit_ex(hash->ctx, EVP_blake2b512(), nullptr) != 1)
        return qz::unexpected(error(texts::kSignatureMismatch));
    return Verifier(key, std::move(signature), std::move(hash));
}

void Verifier::update(std::span<const std::uint8_t> bytes) {
    if (!bytes.empty()) EVP_DigestUpdate(hash_->ctx, bytes.data(), bytes.size());
}

qz::Result<void, std::string> Verifier::finish() {
    std::array<std::uint8_t, 64> digest{};
    unsigned int n = 0;
    // The signed message is the 64-byte digest, not the package. Finalizing ends the hash, so
    // neither update nor a second finish may follow.
    if (EVP_DigestFinal_ex(hash_->ctx, digest.data(), &n) != 1 || n != digest.size() ||
        !ed25519_verify(key_, digest, signature_.signature))
        return qz::unexpected(error(texts::kSignatureMismatch));
    // The trusted comment is bound to the signature; a changed comment fails here.
    std::vector<std::uint8_t> global(signature_.signature.begin(), signature_.signature.end());
    // The message is the 64 signature bytes followed by the comment: a 10-byte comment makes 74
    // bytes.
    global.insert(global.end(), signature_.trusted_comment.begin(), signature_.trusted_comment.end());
    if (!ed25519_verify(key_, global, signature_.global_signature))
        return qz::unexpected(error(texts::kSignatureMismatch));
    return {};
}

} // namespace qz::desktop::update::minisign

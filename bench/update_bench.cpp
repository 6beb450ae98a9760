// Verify: a 16 MiB package in 256 KiB pieces through minisign::Verifier (BLAKE2b-512, then two
// Ed25519 checks), beside the bare EVP BLAKE2b of the same pieces: the ratio is the verifier's
// overhead, which should stay near 1. Decode: a 4 MiB workbook's strict Base64 through the
// export, beside EVP_DecodeBlock (which checks less). bytes_per_second is the figure to read.
#include "base64.hpp"
#include "org_export.hpp"
#include "update/minisign.hpp"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <vector>

namespace {

using namespace qz::desktop;

// Must stay a multiple of kPiece: the loops below take whole pieces without shortening the last
// one. Here 16777216 / 262144 gives exactly 64 pieces.
constexpr std::size_t kPackage = 16u << 20;
constexpr std::size_t kPiece = 256u << 10;

std::vector<std::uint8_t> random_bytes(std::size_t n) {
    std::vector<std::uint8_t> v(n);
    RAND_bytes(v.data(), static_cast<int>(v.size()));
    return v;
}

// A throwaway key and the signature of `package` with it, made in process.
struct Signed {
    update::minisign::PublicKey key;
    update::minisign::Signature signature;
};

// Builds what minisign's prehashed form holds: one Ed25519 signature over the package's
// BLAKE2b-512 digest, and a second over that signature followed by the trusted comment.
Signed sign(const std::vector<std::uint8_t>& package) {
    EVP_PKEY* sk = nullptr;
    EVP_PKEY_CTX* kctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    EVP_PKEY_keygen_init(kctx);
    EVP_PKEY_keygen(kctx, &sk);
    EVP_PKEY_CTX_free(kctx);
    Signed s;
    // Goes in as the buffer's capacity and comes back as the number of key bytes written.
    std::size_t n = s.key.key.size();
    EVP_PKEY_get_raw_public_key(sk, s.key.key.data(), &n);
    // An arbitrary id; the signature gets the same one, which is how minisign matches a signature
    // to its key.
    s.key.id = {1, 2, 3, 4, 5, 6, 7, 8};
    s.signature.key_id = s.key.id;
    std::array<std::uint8_t, 64> digest{};
    unsigned int len = 0;
    EVP_Digest(package.data(), package.size(), digest.data(), &len, EVP_blake2b512(), nullptr);
    // Signs `m` into `out` with the key made above. Ed25519 does its own hashing, so no digest is
    // named, and it signs in one call, without separate updates.
    auto ed = [&](const std::uint8_t* m, std::size_t mlen, std::array<std::uint8_t, 64>& out) {
        EVP_MD_CTX* c = EVP_MD_CTX_new();
        std::size_t olen = out.size();
        EVP_DigestSignInit(c, nullptr, nullptr, nullptr, sk);
        EVP_DigestSign(c, out.data(), &olen, m, mlen);
        EVP_MD_CTX_free(c);
    };
    ed(digest.data(), digest.size(), s.signature.signature);
    s.signature.trusted_comment = "timestamp:1735689600";
    // Needs the first signature to be finished already, since it is copied in here: 64 signature
    // bytes and then the 20 of the comment, 84 in all.
    std::vector<std::uint8_t> global(s.signature.signature.begin(), s.signature.signature.end());
    global.insert(global.end(), s.signature.trusted_comment.begin(), s.signature.trusted_comment.end());
    ed(global.data(), global.size(), s.signature.global_signature);
    EVP_PKEY_free(sk);
    return s;
}

void BM_VerifyPackage(benchmark::State& state) {
    const auto package = random_bytes(kPackage);
    // Key generation and signing happen before the loop, while each round starts its own verifier,
    // so the set-up of the verifier is timed.
    const auto s = sign(package);
    for (auto _ : state) {
        auto v = update::minisign::Verifier::start(s.key, s.signature);
        for (std::size_t at = 0; at < package.size(); at += kPiece)
            v->update(std::span(package).subspan(at, kPiece));
        if (!v->finish()) state.SkipWithError("did not verify");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPackage));
}
BENCHMARK(BM_VerifyPackage)->Unit(benchmark::kMillisecond);

void BM_ReferenceBlake2b(benchmark::State& state) {
    const auto package = random_bytes(kPackage);
    for (auto _ : state) {
        EVP_MD_CTX* c = EVP_MD_CTX_new();
        EVP_DigestInit_ex(c, EVP_blake2b512(), nullptr);
        // The same piece size as in BM_VerifyPackage, so both pay for the same number of update
        // calls.
        for (std::size_t at = 0; at < package.size(); at += kPiece) EVP_DigestUpdate(c, package.data() + at, kPiece);
        std::array<std::uint8_t, 64> digest{};
        unsigned int len = 0;
        EVP_DigestFinal_ex(c, digest.data(), &len);
        EVP_MD_CTX_free(c);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPackage));
}
BENCHMARK(BM_ReferenceBlake2b)->Unit(benchmark::kMillisecond);

const std::string& workbook_text() {
    // Built on the first call and kept, so both decoding benchmarks read the same random content.
    // With padding, 4194304 bytes become 5592408 characters.
    static const std::string text = base64::encode(random_bytes(4u << 20));
    return text;
}

void BM_DecodeWorkbook(benchmark::State& state) {
    const auto& text = workbook_text();
    for (auto _ : state) benchmark::DoNotOptimize(org_export::bytes(org_export::ContactFile::xlsx, text));
    // Counts Base64 characters read, not bytes decoded; the reference does the same, so the two
    // rates compare.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DecodeWorkbook)->Unit(benchmark::kMillisecond);

void BM_ReferenceDecodeBlock(benchmark::State& state) {
    const auto& text = workbook_text();
    // Three bytes for every four characters. EVP_DecodeBlock writes padding out as zero bytes, so
    // 5592408 characters need 4194306 bytes, two more than the workbook has.
    std::vector<std::uint8_t> out(text.size() / 4 * 3);
    for (auto _ : state)
        benchmark::DoNotOptimize(EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                                 static_cast<int>(text.size())));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReferenceDecodeBlock)->Unit(benchmark::kMillisecond);

} // namespace

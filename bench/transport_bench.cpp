// Seal and open against raw OpenSSL AES-256-GCM (one key, no derivation, encrypting into a
// buffer allocated per call) at 256 B, 16 KiB and 1 MiB. The difference is the per-message
// HKDF and the body's header.
#include "qz/protocol/transport.hpp"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <vector>

namespace {

namespace transport = qz::protocol::transport;

// Handed to seal and open alike, so BM_Open reads back what it sealed itself under the same
// secret.
const std::string kToken = "qzt_bench_token_0123456789abcdef";
// The raw runs authenticate this string as additional data and the sealed runs pass it as their
// context, so both sides of the comparison carry the same text.
const std::string kContext =
    "call/01935c7e-8a4b-7d21-9f3e-5c6b7a8d9e0f/POST//api/v1/channels/x/messages";

std::vector<std::uint8_t> payload(std::size_t n) {
    return std::vector<std::uint8_t>(n, 0x5A);
}

// Sized for the cipher: AES-256 takes a 32-byte key, and 12 bytes is the IV length GCM uses by
// default, so raw_gcm need not set one. Elements without an initialiser are zero.
const unsigned char kKey[32] = {1, 2, 3};
const unsigned char kIv[12] = {4, 5, 6};

// Raw AES-256-GCM of n bytes from in to out under the fixed key, with the context as
// additional data; the tag follows the n bytes in out (read from there when decrypting).
bool raw_gcm(const EVP_CIPHER* cipher, bool encrypt, const std::uint8_t* in, std::uint8_t* out,
             std::size_t n) {
    // A new context for each call, so its allocation and the key set-up count towards the raw
    // figure.
    EVP_CIPHER_CTX* c = EVP_CIPHER_CTX_new();
    int len = 0;
    const auto* aad = reinterpret_cast<const unsigned char*>(kContext.data());
    const int aad_len = static_cast<int>(kContext.size());
    const int size = static_cast<int>(n);
    bool ok;
    if (encrypt) {
        // The chain stops at the first step that fails. An update with a null output takes
        // additional data, which GCM wants before any plaintext. The final step writes no bytes in
        // GCM, and only after it can the tag be read, so `out` needs room for n + 16 bytes.
        ok = EVP_EncryptInit_ex2(c, cipher, kKey, kIv, nullptr) == 1 &&
             EVP_EncryptUpdate(c, nullptr, &len, aad, aad_len) == 1 &&
             EVP_EncryptUpdate(c, out, &len, in, size) == 1 &&
             EVP_EncryptFinal_ex(c, out + n, &len) == 1 &&
             EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_AEAD_GET_TAG, 16, out + n) == 1;
    } else {
        // The expected tag has to be set before the final step, because that step compares it and
        // reports a mismatch. The plaintext is already in `out` by then, so only a true result
        // vouches for it.
        ok = EVP_DecryptInit_ex2(c, cipher, kKey, kIv, nullptr) == 1 &&
             EVP_DecryptUpdate(c, nullptr, &len, aad, aad_len) == 1 &&
             EVP_DecryptUpdate(c, out, &len, in, size) == 1 &&
             EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_AEAD_SET_TAG, 16, out + n) == 1 &&
             EVP_DecryptFinal_ex(c, out + n, &len) == 1;
    }
    EVP_CIPHER_CTX_free(c);
    return ok;
}

void BM_RawGcmEncrypt(benchmark::State& state) {
    const auto plain = payload(static_cast<std::size_t>(state.range(0)));
    // Fetched once outside the loop: looking the algorithm up is not part of the measured work.
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
    for (auto _ : state) {
        // Allocated inside the timed loop on purpose, with 16 bytes for the tag: 256 bytes of
        // plaintext need 272.
        std::vector<std::uint8_t> out(plain.size() + 16);
        if (!raw_gcm(cipher, true, plain.data(), out.data(), plain.size()))
            state.SkipWithError("raw encrypt failed");
        benchmark::DoNotOptimize(out);
    }
    EVP_CIPHER_free(cipher);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_RawGcmDecrypt(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
    std::vector<std::uint8_t> sealed(n + 16, 0x5A);
    // Encrypts in place: the first n bytes become ciphertext and the tag replaces the 16 filler
    // bytes behind them.
    raw_gcm(cipher, true, sealed.data(), sealed.data(), n);
    std::vector<std::uint8_t> body(sealed.size());
    for (auto _ : state) {
        state.PauseTiming();
        // Decryption overwrites `body` with plaintext, so a second round on the same bytes would
        // fail its tag check. The sizes match, so the assignment reuses the storage.
        body = sealed;
        state.ResumeTiming();
        if (!raw_gcm(cipher, false, body.data(), body.data(), n))
            state.SkipWithError("raw decrypt failed");
        benchmark::DoNotOptimize(body);
    }
    EVP_CIPHER_free(cipher);
    // Counts plaintext only, without the tag, as the sealed runs do, so the rates compare
    // directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_Seal(benchmark::State& state) {
    const auto plain = payload(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto body = transport::seal(transport::as_bytes(kToken), kContext, plain);
        if (!body)
            state.SkipWithError("seal failed");
        benchmark::DoNotOptimize(body);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_Open(benchmark::State& state) {
    const auto plain = payload(static_cast<std::size_t>(state.range(0)));
    // Sealed once before the loop, so only opening is timed.
    const auto sealed = *transport::seal(transport::as_bytes(kToken), kContext, plain);
    // Opening decrypts in place, so every round opens a fresh copy; the copy is timed apart.
    std::vector<std::uint8_t> body(sealed.size());
    for (auto _ : state) {
        state.PauseTiming();
        body = sealed;
        state.ResumeTiming();
        auto opened = transport::open(transport::as_bytes(kToken), kContext, body);
        if (!opened)
            state.SkipWithError("open failed");
        benchmark::DoNotOptimize(opened);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// Begins with "->" because it continues the registration that BENCHMARK(...) yields; the sizes are
// 256, 16384 and 1048576 bytes.
#define QZ_SIZES ->Arg(256)->Arg(16 << 10)->Arg(1 << 20)
// Each raw run is registered just before its sealed counterpart, which puts the two next to each
// other in the results.
BENCHMARK(BM_RawGcmEncrypt) QZ_SIZES;
BENCHMARK(BM_Seal) QZ_SIZES;
BENCHMARK(BM_RawGcmDecrypt) QZ_SIZES;
BENCHMARK(BM_Open) QZ_SIZES;

} // namespace

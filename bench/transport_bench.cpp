// Seal and open against raw OpenSSL AES-256-GCM (one key, no derivation, encrypting into a
// buffer allocated per call) at 256 B, 16 KiB and 1 MiB. The difference is the per-message
// HKDF and the body's header.
#include "qz/protocol/transport.hpp"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <vector>

namespace {

namespace transport = qz::protocol::transport;

const std::string kToken = "qzt_bench_token_0123456789abcdef";
const std::string kContext =
    "call/01935c7e-8a4b-7d21-9f3e-5c6b7a8d9e0f/POST//api/v1/channels/x/messages";

std::vector<std::uint8_t> payload(std::size_t n) {
    return std::vector<std::uint8_t>(n, 0x5A);
}

void BM_Seal(benchmark::State& state) {
    const auto plain = payload(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto body = transport::seal(transport::as_bytes(kToken), kContext, plain);
        benchmark::DoNotOptimize(body);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_Open(benchmark::State& state) {
    const auto plain = payload(static_cast<std::size_t>(state.range(0)));
    const auto sealed = *transport::seal(transport::as_bytes(kToken), kContext, plain);
    // Opening decrypts in place, so every round opens a fresh copy; the copy is timed apart.
    std::vector<std::uint8_t> body(sealed.size());
    for (auto _ : state) {
        state.PauseTiming();
        body = sealed;
        state.ResumeTiming();
        auto opened = transport::open(transport::as_bytes(kToken), kContext, body);
        benchmark::DoNotOptimize(opened);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

const unsigned char kKey[32] = {1, 2, 3};
const unsigned char kIv[12] = {4, 5, 6};

void BM_RawGcmEncrypt(benchmark::State& state) {
    const auto plain = payload(static_cast<std::size_t>(state.range(0)));
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
    for (auto _ : state) {
        std::vector<std::uint8_t> out(plain.size() + 16);
        EVP_CIPHER_CTX* c = EVP_CIPHER_CTX_new();
        int len = 0;
        EVP_EncryptInit_ex2(c, cipher, kKey, kIv, nullptr);
        EVP_EncryptUpdate(c, nullptr, &len, reinterpret_cast<const unsigned char*>(kContext.data()),
                          static_cast<int>(kContext.size()));
        EVP_EncryptUpdate(c, out.data(), &len, plain.data(), static_cast<int>(plain.size()));
        EVP_EncryptFinal_ex(c, out.data() + plain.size(), &len);
        EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_AEAD_GET_TAG, 16, out.data() + plain.size());
        EVP_CIPHER_CTX_free(c);
        benchmark::DoNotOptimize(out);
    }
    EVP_CIPHER_free(cipher);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_RawGcmDecrypt(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
    std::vector<std::uint8_t> sealed(n + 16, 0x5A);
    {
        EVP_CIPHER_CTX* c = EVP_CIPHER_CTX_new();
        int len = 0;
        EVP_EncryptInit_ex2(c, cipher, kKey, kIv, nullptr);
        EVP_EncryptUpdate(c, nullptr, &len, reinterpret_cast<const unsigned char*>(kContext.data()),
                          static_cast<int>(kContext.size()));
        EVP_EncryptUpdate(c, sealed.data(), &len, sealed.data(), static_cast<int>(n));
        EVP_EncryptFinal_ex(c, sealed.data() + n, &len);
        EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_AEAD_GET_TAG, 16, sealed.data() + n);
        EVP_CIPHER_CTX_free(c);
    }
    std::vector<std::uint8_t> body(sealed.size());
    for (auto _ : state) {
        state.PauseTiming();
        body = sealed;
        state.ResumeTiming();
        EVP_CIPHER_CTX* c = EVP_CIPHER_CTX_new();
        int len = 0;
        EVP_DecryptInit_ex2(c, cipher, kKey, kIv, nullptr);
        EVP_DecryptUpdate(c, nullptr, &len, reinterpret_cast<const unsigned char*>(kContext.data()),
                          static_cast<int>(kContext.size()));
        EVP_DecryptUpdate(c, body.data(), &len, body.data(), static_cast<int>(n));
        EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_AEAD_SET_TAG, 16, body.data() + n);
        const int ok = EVP_DecryptFinal_ex(c, body.data() + n, &len);
        EVP_CIPHER_CTX_free(c);
        if (ok != 1)
            state.SkipWithError("raw decrypt failed");
        benchmark::DoNotOptimize(body);
    }
    EVP_CIPHER_free(cipher);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

#define QZ_SIZES ->Arg(256)->Arg(16 << 10)->Arg(1 << 20)
BENCHMARK(BM_RawGcmEncrypt) QZ_SIZES;
BENCHMARK(BM_Seal) QZ_SIZES;
BENCHMARK(BM_RawGcmDecrypt) QZ_SIZES;
BENCHMARK(BM_Open) QZ_SIZES;

} // namespace

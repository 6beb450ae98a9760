// Opening arbitrary bytes as a body or a frame must never crash; sealing any input must open
// back to it.
#include "qz/protocol/transport.hpp"

#include <cstdlib>
#include <cstring>

namespace transport = qz::protocol::transport;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string token = "qzt_fuzz_token";
    const auto secret = transport::as_bytes(token);
    const std::string context = "call/n/GET//api/v1/x";

    transport::Bytes body(data, data + size);
    if (auto plain = transport::open(secret, context, body))
        if (plain->size() != size - transport::kSealOverhead)
            std::abort();

    // The same bytes as a stream: frames of varying lengths taken from the input in turn.
    transport::Frames frames(secret, "fuzz", true);
    std::size_t at = 0;
    while (at < size) {
        const std::size_t len = std::min<std::size_t>(size - at, 64 + data[at] % 64);
        transport::Bytes frame(data + at, data + at + len);
        (void)frames.decode(frame);
        at += len;
    }

    auto sealed = transport::seal(secret, context, {data, size});
    if (!sealed)
        std::abort();
    auto plain = transport::open(secret, context, *sealed);
    if (!plain || plain->size() != size ||
        (size > 0 && std::memcmp(plain->data(), data, size) != 0))
        std::abort();
    return 0;
}

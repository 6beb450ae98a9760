// UUID generation from the OS random source (OpenSSL's RAND_bytes, getrandom as a fallback)
// and, for version 7, the system clock.
#include "qz/protocol/uuid.hpp"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <openssl/rand.h>
#include <sys/random.h>

namespace qz::protocol {
namespace {

void random_fill(std::uint8_t* p, std::size_t n) {
    if (RAND_bytes(p, static_cast<int>(n)) == 1)
        return;
    while (n > 0) {
        const ssize_t got = getrandom(p, n, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // Identifiers that could repeat are worse than stopping.
            std::fputs("qz: no secure random source\n", stderr);
            std::abort();
        }
        p += got;
        n -= static_cast<std::size_t>(got);
    }
}

Uuid with_version(Uuid id, std::uint8_t version) {
    id.bytes[6] = static_cast<std::uint8_t>((id.bytes[6] & 0x0F) | (version << 4));
    id.bytes[8] = static_cast<std::uint8_t>((id.bytes[8] & 0x3F) | 0x80); // RFC 9562 variant
    return id;
}

} // namespace

Uuid uuid_v4() {
    Uuid id;
    random_fill(id.bytes.data(), id.bytes.size());
    return with_version(id, 4);
}

Uuid uuid_v7() {
    Uuid id;
    random_fill(id.bytes.data() + 6, id.bytes.size() - 6);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    const auto t = static_cast<std::uint64_t>(ms);
    for (int i = 0; i < 6; ++i)
        id.bytes[i] = static_cast<std::uint8_t>(t >> (8 * (5 - i)));
    return with_version(id, 7);
}

} // namespace qz::protocol

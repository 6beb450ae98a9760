// The binary payloads of the gateway come from the server after only a seal check: whatever
// they hold, decoding must stay within its bounds and agree with itself.
#include "qz/client/gateway.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

namespace {

namespace gw = qz::client::gateway;

void require(bool ok) {
    if (!ok)
        std::abort();
}

bool starts_with(std::span<const std::uint8_t> in, const char* magic) {
    return in.size() >= 4 && std::memcmp(in.data(), magic, 4) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> in(data, size);

    const auto parts = gw::inflate_roster(in);
    if (parts) {
        require(starts_with(in, "QZR1"));
        require(8 + parts->states.size() <= in.size());
        require(std::equal(parts->states.begin(), parts->states.end(), in.begin() + 8));
        require(parts->json.size() <= 64u * 1024 * 1024);
    }

    // A roster is its inflated parts, one member per state byte, presence from those bytes.
    if (const auto members = gw::decode_roster(in)) {
        require(parts && members->size() == parts->states.size());
        for (std::size_t i = 0; i < members->size(); ++i) {
            const auto state = parts->states[i];
            require(state <= 2);
            require((*members)[i].online == (state != 0));
            require((*members)[i].auto_away == (state == 2));
        }
    }

    if (gw::decode_presence(in))
        require(starts_with(in, "QZP1"));
    return 0;
}

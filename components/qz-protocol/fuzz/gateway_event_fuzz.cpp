// The server event reader on arbitrary frame text. Checks that nothing crashes and that every
// event it accepts writes back to text that reads again and writes the same way.
#include "qz/protocol/gateway.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace gateway = qz::protocol::gateway;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    auto ev = gateway::read_server_event(in);
    if (!ev)
        return 0;
    const std::string written = gateway::write_server_event(*ev);
    auto again = gateway::read_server_event(written);
    if (!again || gateway::write_server_event(*again) != written)
        std::abort();
    return 0;
}

// Names from peers and servers are hostile: whatever comes in, the local name must be one
// harmless, non-empty component that fits the file system.
#include "qz/client/files.hpp"
#include "support/text.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void require(bool ok) {
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    const std::string name = qz::client::files::safe_local_name(in);
    require(!name.empty() && name.size() <= qz::client::files::kMaxNameBytes);
    require(qz::test::valid_utf8(name));
    require(name.front() != '.' && name.back() != '.' && name.back() != ' ');
    for (char c : name)
        require(c != '/' && c != '\\' && static_cast<unsigned char>(c) >= 0x20 && c != 0x7f);
    // Content types never fail and never carry parameters.
    const std::string type = qz::client::files::guess_content_type(std::string(in));
    require(type.find('/') != std::string::npos && type.find(';') == std::string::npos);
    return 0;
}

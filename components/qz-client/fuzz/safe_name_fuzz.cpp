// Names from peers and servers are hostile: whatever comes in, the local name must be one
// harmless component that fits the file system, and candidates must stay inside the folder.
#include "qz/client/files.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool valid_utf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        const std::size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > s.size())
            return false;
        for (std::size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += len;
    }
    return true;
}

void require(bool ok) {
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    const std::string name = qz::client::files::safe_local_name(in);
    require(!name.empty() && name.size() <= qz::client::files::kMaxNameBytes);
    require(valid_utf8(name));
    require(name.front() != '.' && name.back() != '.' && name.back() != ' ');
    for (char c : name)
        require(c != '/' && c != '\\' && static_cast<unsigned char>(c) >= 0x20 && c != 0x7f);
    // Content types never fail and never carry parameters.
    const std::string type = qz::client::files::guess_content_type(std::string(in));
    require(type.find('/') != std::string::npos && type.find(';') == std::string::npos);
    return 0;
}

// Any text either fails to parse or gives a URL whose serialization reads back as itself; the
// address rules and setters never crash on what the parser produces.
#include "qz/protocol/transport.hpp"
#include "qz/protocol/url.hpp"

#include <cstdlib>
#include <string_view>

using qz::protocol::Url;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto url = Url::parse(text);
    if (!url)
        return 0;
    const std::string href = url->href();
    auto again = Url::parse(href);
    if (!again || again->href() != href)
        std::abort();
    (void)qz::protocol::transport::loopback(*url);
    (void)qz::protocol::transport::authenticated_url(*url);
    const std::pair<std::string, std::string> pair{std::string(text.substr(0, 8)), "v"};
    url->append_query_pairs({&pair, 1});
    if (url->set_scheme("https") || url->set_scheme("foo")) {
        auto changed = Url::parse(url->href());
        if (!changed)
            std::abort();
    }
    return 0;
}

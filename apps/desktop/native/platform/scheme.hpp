#pragma once
// Custom URL schemes served by the program ("qzfile" previews, the app scheme, one-time raw
// answers). Names are registered before the shell is built; requests are answered later, from
// any thread, exactly once.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qz::desktop::platform {

struct SchemeRequest {
    std::string method; // "GET", ...
    std::string path;   // after the engine's normalisation, with its leading "/"
    std::vector<std::pair<std::string, std::string>> headers;
};

struct SchemeResponse {
    std::uint16_t status = 200;
    std::string content_type;
    std::vector<std::pair<std::string, std::string>> headers;
    std::vector<std::uint8_t> body;
};

using SchemeResponder = std::function<void(SchemeResponse)>;
using SchemeHandler = std::function<void(SchemeRequest, SchemeResponder)>;

class Schemes {
public:
    virtual ~Schemes() = default;
    // Before Shell::build. The handler runs on the main thread and may answer later.
    virtual void register_scheme(std::string name, SchemeHandler handler) = 0;
};

} // namespace qz::desktop::platform

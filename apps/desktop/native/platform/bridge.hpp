#pragma once
// The command bridge between the page and the core. The platform side receives call texts
// (one JSON object each, the wire of commands/wire.hpp) together with who sent them, and
// carries answers, events and channel messages back to the page.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qz::desktop::platform {

// Who sent a call, as the web view knows it.
struct Caller {
    std::string origin;       // of the calling frame, e.g. "qzapp://localhost"
    std::string window_label; // "main"
    bool main_frame = false;  // the top-level document, not an iframe
    bool token_ok = false;    // carried the launch token given to the top-level document
};

// The page's end of the bridge. Any thread; the platform side queues to the main thread.
class PageLink {
public:
    virtual ~PageLink() = default;
    // One whole compact JSON line: an answer, an event or a channel message.
    virtual void send(std::string line) = 0;
    // A raw-byte answer to call `id` (the bridge hands out a one-time address; the door
    // prints the bytes in Base64).
    virtual void send_raw(std::uint64_t id, std::vector<std::uint8_t> bytes) = 0;
};

} // namespace qz::desktop::platform

#pragma once
// One-time raw answers: the bytes of a raw-byte command answer wait here under a random
// address until the page reads them once, and are dropped unread after a minute.
// Main thread only.

#include "qz/protocol/uuid.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

namespace qz::desktop::platform::qt {

class BlobStore {
public:
    using Clock = std::chrono::steady_clock;
    // Long enough for the page's read to follow the answer, short enough that unread answers
    // (a page reloaded mid-call) do not pile up.
    static constexpr std::chrono::seconds kLifetime{60};

    explicit BlobStore(std::function<Clock::time_point()> now = Clock::now)
        : now_(std::move(now)) {}

    // Keeps `bytes`; answers the id of its address (a version-4 UUID, unguessable).
    qz::protocol::Uuid put(std::vector<std::uint8_t> bytes);
    // The bytes once, then never again; nothing when unknown or older than kLifetime.
    std::optional<std::vector<std::uint8_t>> take(const qz::protocol::Uuid& id);
    // Drops every expired entry; answers the time of the next expiry, if any is left.
    std::optional<Clock::time_point> sweep();
    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        Clock::time_point expires;
        std::vector<std::uint8_t> bytes;
    };
    std::function<Clock::time_point()> now_;
    std::unordered_map<qz::protocol::Uuid, Entry> entries_;
};

} // namespace qz::desktop::platform::qt

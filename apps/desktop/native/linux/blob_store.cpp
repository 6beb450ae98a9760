/*
 * Keeps byte blobs in a map under random ids, each with an expiry fixed when it is put; reading
 * removes an entry, sweeping removes by age, and both ask the same injected clock.
 */
#include "linux/blob_store.hpp"

namespace qz::desktop::platform::qt {

qz::protocol::Uuid BlobStore::put(std::vector<std::uint8_t> bytes) {
    const auto id = qz::protocol::uuid_v4();
    entries_[id] = Entry{now_() + kLifetime, std::move(bytes)};
    return id;
}

std::optional<std::vector<std::uint8_t>> BlobStore::take(const qz::protocol::Uuid& id) {
    const auto it = entries_.find(id);
    if (it == entries_.end()) {
        return std::nullopt;
    }
    // Erased before the age check, so an expired entry goes too and a second take finds nothing.
    Entry entry = std::move(it->second);
    entries_.erase(it);
    // An entry put at second 0 is already expired at second 60 exactly.
    if (now_() >= entry.expires) {
        return std::nullopt;
    }
    return std::move(entry.bytes);
}

std::optional<BlobStore::Clock::time_point> BlobStore::sweep() {
    const auto now = now_();
    std::optional<Clock::time_point> next;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (now >= it->second.expires) {
            it = entries_.erase(it);
            continue;
        }
        if (!next || it->second.expires < *next) {
            next = it->second.expires;
        }
        ++it;
    }
    return next;
}

} // namespace qz::desktop::platform::qt

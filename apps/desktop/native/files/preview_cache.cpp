/*
 * Keeps pictures in order of arrival and evicts the oldest once their total size exceeds the
 * budget; a lookup does not renew an entry.
 */
#include "files/preview_cache.hpp"

namespace qz::desktop::files {

PreviewCache::Hit PreviewCache::get(const protocol::Uuid& id) const {
    for (const auto& e : entries_)
        if (e.id == id)
            return std::pair{e.bytes, e.content_type};
    return std::nullopt;
}

void PreviewCache::put(const protocol::Uuid& id, SharedBytes bytes, std::string content_type) {
    // The first picture for an id stays; a second entry would count twice against the budget.
    for (const auto& e : entries_)
        if (e.id == id)
            return;
    total_ += bytes->size();
    entries_.push_back(Entry{id, std::move(bytes), std::move(content_type)});
    // A picture larger than the whole budget pushes out everything, itself included.
    while (total_ > kPreviewBudget && !entries_.empty()) {
        total_ -= entries_.front().bytes->size();
        entries_.pop_front();
    }
}

void PreviewCache::clear() {
    entries_.clear();
    total_ = 0;
}

} // namespace qz::desktop::files

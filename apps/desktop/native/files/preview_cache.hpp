#pragma once
// Picture previews kept in memory, oldest dropped first once they pass the budget. Not
// thread-safe by itself: `Files` holds it behind its own lock.

#include "qz/protocol/uuid.hpp"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qz::desktop::files {

inline constexpr std::uint64_t kLargestPreview = 20'971'520;
inline constexpr std::uint64_t kPreviewBudget = 100'663'296;

using SharedBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

class PreviewCache {
public:
    using Hit = std::optional<std::pair<SharedBytes, std::string>>;

    // A hit makes nothing younger.
    Hit get(const protocol::Uuid& id) const;
    // The first stored copy wins; then the oldest go until the total fits the budget.
    void put(const protocol::Uuid& id, SharedBytes bytes, std::string content_type);
    void clear();
    std::uint64_t total() const { return total_; }
    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        protocol::Uuid id;
        SharedBytes bytes;
        std::string content_type;
    };
    std::deque<Entry> entries_;
    std::uint64_t total_ = 0;
};

} // namespace qz::desktop::files

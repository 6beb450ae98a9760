#include "platform/linux/facilities.hpp"

namespace qz::desktop::platform::qt {
namespace {

class UnbuiltBadge final : public Badge {
public:
    Status set_count(std::uint32_t) override { return failed(unbuilt("the launcher badge")); }
};

} // namespace

std::unique_ptr<Badge> make_badge() {
    return std::make_unique<UnbuiltBadge>();
}

} // namespace qz::desktop::platform::qt

/*
 * Refuses to install or restart with an error naming the action; the package bytes are not read
 * and the running program carries on.
 */
#include "platform/linux/facilities.hpp"

namespace qz::desktop::platform::qt {
namespace {

class UnbuiltSelfUpdate final : public SelfUpdate {
public:
    Status install(std::span<const std::uint8_t>) override {
        return failed(unbuilt("installing updates"));
    }
    Status restart() override { return failed(unbuilt("restarting")); }
};

} // namespace

std::unique_ptr<SelfUpdate> make_self_update() {
    return std::make_unique<UnbuiltSelfUpdate>();
}

} // namespace qz::desktop::platform::qt

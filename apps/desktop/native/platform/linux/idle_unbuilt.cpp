/*
 * Answers every request for the idle time with an error text, so a caller never gets a number of
 * seconds.
 */
#include "platform/linux/facilities.hpp"

namespace qz::desktop::platform::qt {
namespace {

class UnbuiltIdle final : public Idle {
public:
    qz::Result<std::uint64_t, std::string> seconds_since_input() override {
        return qz::unexpected(unbuilt("the idle time"));
    }
};

} // namespace

std::unique_ptr<Idle> make_idle() {
    return std::make_unique<UnbuiltIdle>();
}

} // namespace qz::desktop::platform::qt

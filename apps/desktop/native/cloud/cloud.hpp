#pragma once
// The relay registry: this device's pending relay requests as receiver and its running relay
// uploads as owner. Empty until the relay issue fills it.

#include "qz/protocol/gateway_signal.hpp"
#include "qz/protocol/uuid.hpp"

namespace qz::desktop {

struct AppHandle;

class Cloud {
public:
    void clear() {}
};

namespace cloud {

// Offers a peer's "signal" to the relay registry first; false when it is not a relay signal
// the registry takes (the engine gets it then). The relay issue fills it.
inline bool handle_signal(const AppHandle&, const protocol::Uuid& /*from*/,
                          const protocol::Uuid& /*transfer_id*/,
                          const protocol::gateway::RtcSignal& /*signal*/) {
    return false;
}

} // namespace cloud
} // namespace qz::desktop

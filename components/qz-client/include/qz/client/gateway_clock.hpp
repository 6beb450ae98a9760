#pragma once
// The gateway task's clock: the client's shared `Clock` under the names the gateway has used.

#include "qz/client/clock.hpp"

namespace qz::client::gateway {

using client::Clock;
using client::ManualClock;
using client::steady_clock;

} // namespace qz::client::gateway

#pragma once
// The records of the live gateway connection: server events with their payloads and the ready
// snapshot, client frames, the real-time signalling records, and the enumerations and id maps
// they carry. Everything here lives in namespace qz::protocol::gateway.

#include "qz/protocol/gateway_enums.hpp"
#include "qz/protocol/gateway_events.hpp"
#include "qz/protocol/gateway_frames.hpp"
#include "qz/protocol/gateway_ready.hpp"
#include "qz/protocol/gateway_signal.hpp"

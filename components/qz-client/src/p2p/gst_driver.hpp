#pragma once
// GStreamer's process-wide pieces: its one-time initialisation, and a GLib main loop on a
// thread of its own where the calls that wait on GStreamer's streaming threads (state changes,
// the last unref of a pipeline) run, so that neither an Asio thread nor a GStreamer callback
// ever waits for them.

#include "qz/protocol/result.hpp"

#include <functional>
#include <string>
#include <string_view>

namespace qz::client::detail {

// Initialises GStreamer once; later calls give the first call's outcome. From then on its
// debug output passes through redact_ice_credentials.
qz::Result<void, std::string> gst_ready();

// `text` with the user part of every "turn:"/"turns:" address (user name and credential)
// replaced by "***".
std::string redact_ice_credentials(std::string_view text);

// Runs fn on the GLib thread, in submission order; never waits for it. Inline when called
// from that thread.
void gst_driver_run(std::function<void()> fn);

} // namespace qz::client::detail

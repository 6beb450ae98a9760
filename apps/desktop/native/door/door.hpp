#pragma once
// The headless door: the program's start-up and command surface over stdin/stdout with the
// scripted fakes in place of the platform. Its wire is the bridge's own, plus
//   {"fake":F,…}                          scripts a fake (fakes.hpp)
//   {"sync":N}                            printed back once every earlier call is answered
//   {"await":name,"payload"?:…,"timeout_ms":N}
//                                         {"awaited":name} when such an event was emitted (each
//                                         event satisfies one await, oldest first), else after
//                                         the time {"awaited":name,"err":"timeout"}
// A line it cannot take prints {"id":null,"err":"bad line: <reason>"}. At the end of input it
// waits for open calls (up to the deadline), drops the session and answers 0.

#include <chrono>
#include <functional>
#include <istream>
#include <optional>
#include <ostream>
#include <string>

#include "app/context_thread.hpp"
#include "context/app_context.hpp"

namespace qz::desktop::platform {
class CredentialStore;
}

namespace qz::desktop::door {

struct DoorOptions {
    std::optional<std::string> default_server;
    std::optional<std::string> update_pubkey; // in place of the context's update key
    std::optional<std::string> p2p_bind;      // the transfers' local address (--p2p-bind)
    // A real credential store in place of the scripted one (--credentials secret-service).
    platform::CredentialStore* credentials = nullptr;
    std::chrono::milliseconds deadline{30000};
    std::function<context::AppContext()> make_context = context::make_door_context;
};

// The process exit status.
int run_door(std::istream& in, std::ostream& out, DoorOptions options);

} // namespace qz::desktop::door

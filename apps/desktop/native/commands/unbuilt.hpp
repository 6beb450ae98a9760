#pragma once
// The answer of a command whose body its issue has not built yet, after its arguments were
// read (argument errors come first), and for rows that need a session after that check.

#include "app/handle.hpp"
#include "commands/frame.hpp"

namespace qz::desktop::commands {

inline boost::asio::awaitable<Answer> unbuilt(const Call& call) { co_return not_available(call.name); }

// For rows that answer "unauthorized" when nobody is signed in.
inline boost::asio::awaitable<Answer> unbuilt_signed_in(AppHandle& app, const Call& call) {
    // Named locals around co_await: g++ 12 miscompiles some awaits inside conditions.
    auto client = co_await api(app.state);
    if (!client)
        co_return Answer::error(client.error());
    co_return not_available(call.name);
}

} // namespace qz::desktop::commands

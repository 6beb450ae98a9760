#pragma once
// The bodies of commands whose issue has not built them yet: each reads its row's arguments
// in order (argument errors come first), checks the session where the row needs one, then
// answers "{name} is not available yet". A row's argument list reads as its table line:
//
//     co_return co_await unbuilt_signed_in(app, call, key<Uuid>("channelId"), opt<Uuid>("before"));

#include "app/handle.hpp"
#include "commands/frame.hpp"

#include <string>
#include <string_view>

namespace qz::desktop::commands {

// The keyed readers of a row.
template <class T> struct Key {
    std::string_view name;
    void operator()(Args& a) const { a.get<T>(name); }
};
template <class T> struct Opt {
    std::string_view name;
    void operator()(Args& a) const { a.opt<T>(name); }
};
struct ChannelKey {
    std::string_view name;
    void operator()(Args& a) const { a.channel(name); }
};
struct RawKey {
    std::string_view name;
    void operator()(Args& a) const { a.raw(name); }
};
template <class T> Key<T> key(std::string_view name) {
    return {name};
}
template <class T> Opt<T> opt(std::string_view name) {
    return {name};
}
inline ChannelKey channel(std::string_view name) {
    return {name};
}
inline RawKey raw(std::string_view name) {
    return {name};
}

namespace detail {
boost::asio::awaitable<Answer> ready(Answer a);
// "unauthorized" (or `signed_out` when given) without a session, else "not available yet".
boost::asio::awaitable<Answer> after_session(AppHandle& app, std::string name,
                                             std::optional<Answer> signed_out);
} // namespace detail

// The answer after the readers ran: the first argument error, else "not available yet".
template <class... R> Answer unbuilt_now(const Call& call, const R&... readers) {
    Args a(call);
    (readers(a), ...);
    return a ? not_available(call.name) : a.failure();
}

template <class... R>
boost::asio::awaitable<Answer> unbuilt(const Call& call, const R&... readers) {
    return detail::ready(unbuilt_now(call, readers...));
}

// For rows that answer "unauthorized" when nobody is signed in.
template <class... R>
boost::asio::awaitable<Answer> unbuilt_signed_in(AppHandle& app, const Call& call,
                                                 const R&... readers) {
    Args a(call);
    (readers(a), ...);
    if (!a)
        return detail::ready(a.failure());
    return detail::after_session(app, call.name, std::nullopt);
}

// For rows that check the session themselves and answer `signed_out` without one.
template <class... R>
boost::asio::awaitable<Answer> unbuilt_own(AppHandle& app, const Call& call, Answer signed_out,
                                           const R&... readers) {
    Args a(call);
    (readers(a), ...);
    if (!a)
        return detail::ready(a.failure());
    return detail::after_session(app, call.name, std::move(signed_out));
}

} // namespace qz::desktop::commands

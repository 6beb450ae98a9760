/*
 * Turns a command name into a call of its handler and sees that the call gets an answer. The two
 * name lists become a table sorted by name length at compile time, and a lookup scans just the
 * names as long as the one asked for. A synchronous body runs in place on the caller's thread,
 * while an asynchronous one is spawned on the app's executor. Both paths end at the call's
 * Resolver, with the body's answer or with an internal error if the body throws.
 */
#include "commands/dispatch.hpp"

#include "app/handle.hpp"
#include "app/logging.hpp"

#include <algorithm>
#include <array>
#include <boost/asio/co_spawn.hpp>
#include <exception>

namespace qz::desktop::commands {

namespace {

#define QZ_SYNC_ENTRY(name) Command{#name, &name, nullptr},
#define QZ_ASYNC_ENTRY(name) Command{#name, nullptr, &name},
constexpr Command kUnsorted[] = {QZ_SYNC_COMMANDS(QZ_SYNC_ENTRY) QZ_ASYNC_COMMANDS(QZ_ASYNC_ENTRY)};
#undef QZ_SYNC_ENTRY
#undef QZ_ASYNC_ENTRY

constexpr std::size_t kCount = std::size(kUnsorted);
static_assert(kCount == 60);

// The table grouped by name length, so a lookup is one length test and a few comparisons.
constexpr auto kTable = [] {
    std::array<Command, kCount> t{};
    // Insertion sort: stable, and usable in a constant expression.
    for (std::size_t i = 0; i < kCount; ++i) {
        std::size_t j = i;
        while (j > 0 && t[j - 1].name.size() > kUnsorted[i].name.size()) {
            t[j] = t[j - 1];
            --j;
        }
        t[j] = kUnsorted[i];
    }
    return t;
}();

constexpr std::size_t kMaxLength = kTable.back().name.size();

// kStart[n]..kStart[n+1]: the names of length n.
constexpr auto kStart = [] {
    // Two extra slots let a lookup read index n + 1 even for the longest name. With login at 0,
    // logout at 1 and two names of seven characters next, s[5] is 0, s[6] is 1, s[7] is 2 and s[8]
    // is 4.
    std::array<std::uint8_t, kMaxLength + 2> s{};
    std::size_t i = 0;
    for (std::size_t n = 0; n <= kMaxLength + 1; ++n) {
        while (i < kCount && kTable[i].name.size() < n)
            ++i;
        s[n] = static_cast<std::uint8_t>(i);
    }
    return s;
}();

constexpr bool all_names_distinct() {
    for (std::size_t i = 0; i < kCount; ++i)
        for (std::size_t j = i + 1; j < kCount; ++j)
            if (kTable[i].name == kTable[j].name)
                return false;
    return true;
}
static_assert(all_names_distinct());

boost::asio::awaitable<void> run_async(AsyncBody body, AppHandle& app, Call call) {
    const Resolver resolver = call.resolver;
    Answer a = co_await body(app, std::move(call));
    resolver.answer(std::move(a));
}

void internal_error(const Resolver& resolver, std::string_view name, std::exception_ptr e) {
    std::string what = "unknown exception";
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        what = x.what();
    } catch (...) {
    }
    logger("qz_desktop_lib::commands")
        ->error("command failed unexpectedly command={} error={}", name, what);
    // The caller gets the command name alone; the exception text stays in the log.
    resolver.answer(Answer::text("internal error in " + std::string(name)));
}

} // namespace

std::span<const Command> command_table() { return kTable; }

const Command* find_command(std::string_view name) {
    // Must come first, as kStart has no entries for longer names.
    if (name.size() > kMaxLength)
        return nullptr;
    for (std::size_t i = kStart[name.size()]; i < kStart[name.size() + 1]; ++i)
        if (kTable[i].name == name)
            return &kTable[i];
    return nullptr;
}

bool dispatch(AppHandle& app, Call& call) {
    const Command* cmd = find_command(call.name);
    if (!cmd)
        return false;
    if (cmd->sync) {
        try {
            call.resolver.answer(cmd->sync(app, call));
        } catch (...) {
            internal_error(call.resolver, cmd->name, std::current_exception());
        }
        return true;
    }
    // Copied before the call is moved away, since the completion handler needs it when the body
    // throws and run_async does not reach its own answer.
    const Resolver resolver = call.resolver;
    boost::asio::co_spawn(app.executor, run_async(cmd->async, app, std::move(call)),
                          [resolver, name = cmd->name](std::exception_ptr e) {
                              if (e)
                                  internal_error(resolver, name, e);
                          });
    return true;
}

} // namespace qz::desktop::commands

#pragma once
// A whole application handle over the scripted fakes, for tests that go through the router
// and the dispatcher the way the page does. Answers and events are collected as wire lines.

#include "app/handle.hpp"
#include "app/page_emitter.hpp"
#include "app/router.hpp"
#include "context/policy.hpp"
#include "door/alerts.hpp"
#include "door/fakes.hpp"
#include "qz/client/runtime.hpp"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace qz::desktop::testing {

// Every line the page would receive, in order.
class RecordingLink final : public platform::PageLink {
public:
    void send(std::string line) override {
        std::function<void(const std::string&)> hook;
        {
            std::lock_guard g(mutex_);
            hook = before_send_;
        }
        if (hook)
            hook(line); // on the sender's thread, which it may hold
        std::lock_guard g(mutex_);
        lines_.push_back(std::move(line));
        cv_.notify_all();
    }
    // Runs on every later line before it is recorded: a test's way to act, or to hold the
    // sending thread, at an exact point of a command's work.
    void before_send(std::function<void(const std::string&)> hook) {
        std::lock_guard g(mutex_);
        before_send_ = std::move(hook);
    }
    void send_raw(std::uint64_t id, std::vector<std::uint8_t> bytes) override {
        send(wire::encode_bytes(id, bytes));
    }
    // The answer line of call `id`; fails the test after ten seconds (a bound for a loaded
    // machine, not a wait: answers usually arrive at once).
    std::string answer(std::uint64_t id) {
        const std::string prefix = "{\"id\":" + std::to_string(id) + ",";
        std::unique_lock g(mutex_);
        std::string found;
        cv_.wait_for(g, std::chrono::seconds(10), [&] {
            for (const auto& l : lines_)
                if (l.starts_with(prefix))
                    return found = l, true;
            return false;
        });
        return found;
    }
    std::vector<std::string> lines() {
        std::lock_guard g(mutex_);
        return lines_;
    }
    // Waits (at most `limit`) until `done` holds for the lines so far; whether it did.
    template <class Pred> bool wait_until(Pred done, std::chrono::milliseconds limit) {
        std::unique_lock g(mutex_);
        return cv_.wait_for(g, limit, [&] { return done(lines_); });
    }
    void clear() {
        std::lock_guard g(mutex_);
        lines_.clear();
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::string> lines_;
    std::function<void(const std::string&)> before_send_;
};

// Runs posted work at once (tests are their own main thread).
class ImmediateShell final : public platform::Shell {
public:
    explicit ImmediateShell(platform::Window& main) : main_(main) {}
    platform::Status build(const context::AppContext&, platform::ShellHooks) override { return platform::ok(); }
    int run() override { return 0; }
    void quit(int) override {}
    platform::Window* window(std::string_view label) override {
        return !missing && label == main_.label() ? &main_ : nullptr;
    }
    void post(std::function<void()> task) override { task(); }
    bool missing = false;

private:
    platform::Window& main_;
};

struct AppFixture {
    std::ostringstream platform_out;
    door::Out out{platform_out};
    door::Harness harness{out};
    door::FakeWindow window{harness, "main"};
    ImmediateShell shell{window};
    door::FakeSchemes schemes{harness};
    door::FakeInstance instance;
    door::FakeOpener opener{harness};
    door::FakeDialogs dialogs{harness};
    door::FakeCredentials credentials;
    door::FakeNotifications notifications{harness};
    door::FakeTray tray{harness};
    door::FakeBadge badge{harness};
    door::FakeIdle idle{harness};
    door::FakeSelfUpdate self_update{harness, nullptr};
    door::FakeClock clock{harness};
    platform::AppIcon icon; // empty: start-up fills it from the context
    std::shared_ptr<RecordingLink> page = std::make_shared<RecordingLink>();
    platform::Platform platform{shell,       schemes, instance, opener, dialogs, credentials,
                                notifications, tray,  badge,    idle,   self_update, clock,
                                icon,        page};
    context::AppContext context = context::make_door_context();
    Settings settings;
    client::Runtime runtime{2, 1};
    AppState state;
    client::LoginChoice login_choice;
    update::Pending pending;
    PageEmitter emitter{page};
    AppHandle app{platform, context, settings, emitter, state, login_choice, pending,
                  runtime.executor(), runtime.blocking_executor()};
    Router router{app, page};
    platform::Caller caller{std::string(context::kAppOrigin), "main", true, true};

    // A command's task may still be finishing when a test ends and it refers to the members
    // above: the runtime's threads end before any of them goes.
    ~AppFixture() { runtime.stop(); }

    // Sends one wire line as the page would and answers the answer line.
    std::string call(std::uint64_t id, const std::string& invoke, const std::string& args_json = "{}") {
        const std::string text =
            "{\"id\":" + std::to_string(id) + ",\"invoke\":\"" + invoke + "\",\"args\":" + args_json + "}";
        router.take_text(text, caller);
        return page->answer(id);
    }
    std::string platform_lines() const { return platform_out.str(); }
};

} // namespace qz::desktop::testing

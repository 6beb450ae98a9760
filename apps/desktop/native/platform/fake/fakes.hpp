#pragma once
// Scripted fakes of the platform facilities, for the door and the tests. Each registers its
// script under its name with the harness; calls a user would see print a platform line.
//
//   {"fake":"window","event":"close"|"drag_enter"|"drag_over"|"drag_leave"|"drop","paths":[…]}
//   {"fake":"window","missing":true|false}   window "main" gone / back
//   {"fake":"window","fail":"text"|null}     the next window request fails
//   {"fake":"instance","event":"second_start","args":[…],"cwd":"…"}
//   {"fake":"caller","origin":"…","label":"…","main_frame":bool,"token":bool}  (absent keys kept)
//   {"fake":"opener","fail":"text"|null}     the next open or reveal fails

#include "platform/fake/credentials.hpp"
#include "platform/fake/harness.hpp"
#include "platform/platform.hpp"

#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace qz::desktop::fake {

class FakeWindow final : public platform::Window {
public:
    FakeWindow(Harness& h, std::string label) : harness_(h), label_(std::move(label)) {}
    const std::string& label() const override { return label_; }
    platform::Status unminimize() override { return request("unminimize", [this] { minimized_ = false; }); }
    platform::Status show() override { return request("show", [this] { visible_ = true; }); }
    platform::Status set_focus() override { return request("focus", [] {}); }
    platform::Status hide() override { return request("hide", [this] { visible_ = false; }); }
    platform::Status minimize() override { return request("minimize", [this] { minimized_ = true; }); }
    platform::Status toggle_maximize() override {
        return request("toggle_maximize", [this] { maximized_ = !maximized_; });
    }
    platform::Status start_dragging() override { return request("start_dragging", [] {}); }
    bool is_maximized() const override { return maximized_; }
    bool is_visible() const override { return visible_; }

    Answers<int>& answers() { return answers_; }

private:
    platform::Status request(std::string_view what, const std::function<void()>& effect);

    Harness& harness_;
    std::string label_;
    bool visible_ = true, minimized_ = false, maximized_ = false;
    Answers<int> answers_; // failures only
};

class FakeOpener final : public platform::Opener {
public:
    explicit FakeOpener(Harness& h) : harness_(h) {}
    platform::Status open_url(std::string_view url) override;
    platform::Status open_path(const std::filesystem::path& path) override;
    platform::Status reveal(const std::filesystem::path& path) override;
    Answers<int>& answers() { return answers_; }

private:
    Harness& harness_;
    Answers<int> answers_;
};

class FakeInstance final : public platform::SingleInstance {
public:
    qz::Result<Role, std::string> claim(HandOver on_second_start) override {
        hand_over_ = std::move(on_second_start);
        return Role::primary;
    }
    void second_start(std::vector<std::string> args, std::string cwd) {
        if (hand_over_)
            hand_over_(std::move(args), std::move(cwd));
    }

private:
    HandOver hand_over_;
};

// Who the door's calls come from; by default the app's own top-level page.
class FakeCaller {
public:
    FakeCaller();
    platform::Caller current() const;
    void script(const protocol::json::Value& line);

private:
    mutable std::mutex mutex_;
    platform::Caller caller_;
};

// Facilities that later work fills; until then they answer as a machine without them would.
class FakeSchemes final : public platform::Schemes {
public:
    void register_scheme(std::string name, platform::SchemeHandler handler) override {
        handlers_[std::move(name)] = std::move(handler);
    }
    std::map<std::string, platform::SchemeHandler> handlers_;
};

class FakeDialogs final : public platform::Dialogs {
public:
    // Unscripted dialogs are cancelled.
    void pick_files(std::string_view, std::string, bool, Picked done) override { done(std::nullopt); }
    void save_file(std::string_view, std::string, std::string, std::vector<platform::FileFilter>,
                   Saved done, std::function<void(std::string)>) override {
        done(std::nullopt);
    }
};

class FakeNotifications final : public platform::Notifications {
public:
    void show(platform::Notification, Delivered done) override { done(platform::failed("no notification server")); }
    void permission(bool, PermissionAnswer done) override { done("linux", "unknown"); }
    platform::Status open_settings() override { return platform::failed("no notification settings"); }
    platform::Status play_sound() override { return platform::ok(); }
};

class FakeTray final : public platform::Tray {
public:
    platform::Status build(const platform::Rgba&, std::string, std::vector<platform::TrayMenuItem>,
                           std::function<void(const std::string&)>, std::function<void()>) override {
        return platform::ok();
    }
    platform::Status set_icon(const platform::Rgba&) override { return platform::ok(); }
    platform::Status set_tooltip(const std::string&) override { return platform::ok(); }
};

class FakeBadge final : public platform::Badge {
public:
    platform::Status set_count(std::uint32_t) override { return platform::ok(); }
};

class FakeIdle final : public platform::Idle {
public:
    qz::Result<std::uint64_t, std::string> seconds_since_input() override { return std::uint64_t{0}; }
};

class FakeSelfUpdate final : public platform::SelfUpdate {
public:
    platform::Status install(std::span<const std::uint8_t>) override { return platform::failed("no installer"); }
    platform::Status restart() override { return platform::failed("no installer"); }
};

} // namespace qz::desktop::fake

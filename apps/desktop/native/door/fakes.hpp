#pragma once
// Scripted fakes of the platform facilities, for the door and the tests. Each registers its
// script under its name with the harness; calls a user would see print a platform line.
//
//   {"fake":"window","event":"close"|"drag_enter"|"drag_over"|"drag_leave"|"drop","paths":[…]}
//   {"fake":"window","missing":true|false}   window "main" gone / back
//   {"fake":"window","visible":bool,"focused":bool}  how the user left it (absent keys kept)
//   {"fake":"window","fail":"text"|null}     the next window request fails
//   {"fake":"instance","event":"second_start","args":[…],"cwd":"…"}
//   {"fake":"caller","origin":"…","label":"…","main_frame":bool,"token":bool}  (absent keys kept)
//   {"fake":"opener","fail":"text"|null}     the next open or reveal fails

#include "door/credentials.hpp"
#include "door/harness.hpp"
#include "door/updater.hpp"
#include "platform/platform.hpp"

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace qz::desktop::door {

class FakeWindow final : public platform::Window {
public:
    FakeWindow(Harness& h, std::string label) : harness_(h), label_(std::move(label)) {}
    const std::string& label() const override { return label_; }
    platform::Status unminimize() override { return request("unminimize", [this] { minimized_ = false; }); }
    platform::Status show() override { return request("show", [this] { visible_ = true; }); }
    platform::Status set_focus() override { return request("focus", [this] { focused_ = true; }); }
    platform::Status hide() override { return request("hide", [this] { visible_ = false; }); }
    platform::Status minimize() override { return request("minimize", [this] { minimized_ = true; }); }
    platform::Status toggle_maximize() override {
        return request("toggle_maximize", [this] { maximized_ = !maximized_; });
    }
    platform::Status start_dragging() override { return request("start_dragging", [] {}); }
    bool is_maximized() const override { return maximized_; }
    bool is_visible() const override { return visible_; }
    bool is_focused() const override { return focused_; }
    // {"fake":"window","visible":…,"focused":…}: the state the user left it in.
    void set_state(std::optional<bool> visible, std::optional<bool> focused) {
        if (visible)
            visible_ = *visible;
        if (focused)
            focused_ = *focused;
    }

    Answers<int>& answers() { return answers_; }

private:
    platform::Status request(std::string_view what, const std::function<void()>& effect);

    Harness& harness_;
    std::string label_;
    // Asked from any thread (notification delivery).
    std::atomic<bool> visible_ = true, focused_ = false;
    bool minimized_ = false, maximized_ = false;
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

// {"fake":"scheme","fetch":"qzfile://localhost/<path>"}: a GET of the page for that address,
// answered by the registered handler as
// {"fetched":url,"status":N,"headers":[[name,value],…],"length":N,"sha256":hex}.
class FakeSchemes final : public platform::Schemes {
public:
    explicit FakeSchemes(Harness& h) : harness_(h) {}
    void register_scheme(std::string name, platform::SchemeHandler handler) override {
        handlers_[std::move(name)] = std::move(handler);
    }
    qz::Result<void, std::string> script(const protocol::json::Value& line);
    const std::map<std::string, platform::SchemeHandler>& handlers() const { return handlers_; }

private:
    Harness& harness_;
    std::map<std::string, platform::SchemeHandler> handlers_;
};

// {"fake":"dialog","save":"/abs/path"|"file:///…"|"https://…"|"cancel"|"none"}: the next save
// dialog's answer (a place as the dialog returns it, cancelled, or no answer at all).
// {"fake":"dialog","pick":["/abs/path"|"file:///…",…]|"cancel"|"none"}: the next open dialog's
// entries as the dialog returns them, cancelled, or closed without calling back.
class FakeDialogs final : public platform::Dialogs {
public:
    explicit FakeDialogs(Harness& h) : harness_(h) {}
    // Unscripted dialogs are cancelled.
    void pick_files(std::string_view window, std::string title, bool multiple, Picked done) override;
    void save_file(std::string_view window, std::string title, std::string default_name,
                   std::vector<platform::FileFilter> filters, Saved done,
                   std::function<void(std::string)> failed) override;
    qz::Result<void, std::string> script(const protocol::json::Value& line);

private:
    Harness& harness_;
    Answers<std::string> saves_;
    struct Pick {
        std::vector<std::string> entries;
        std::string outcome; // "", "cancel" or "none"
    };
    Answers<Pick> picks_;
};

} // namespace qz::desktop::door

/*
 * Implements the scripted alert fakes. A script line reaches a fake through the handler it
 * registered with the harness and changes state or queues a failure; the shell's later calls read
 * that state, answer accordingly and print platform lines. Script and shell calls share the state
 * under a mutex in each fake that keeps its own fields. Printing and callbacks in the notification
 * and tray fakes happen after that mutex is released, because a handler may call back into the
 * same fake.
 */
#include "door/alerts.hpp"

#include "notification_settings/notification_settings.hpp"

#include <cmath>

namespace qz::desktop::door {

namespace {

using protocol::json::Value;

// An absent key and a value of another kind both give nullopt, so "installed":"no" leaves the old
// setting in place instead of failing.
std::optional<bool> flag(const Value& line, std::string_view key) {
    const auto* v = line.find(key);
    if (v && v->kind() == Value::Kind::boolean)
        return v->as_bool();
    return std::nullopt;
}

// Accepts the three numeric kinds. Integers above 2^53 may be rounded by the conversion to double.
std::optional<double> number(const Value& v) {
    switch (v.kind()) {
    case Value::Kind::u64: return static_cast<double>(v.as_u64());
    case Value::Kind::i64: return static_cast<double>(v.as_i64());
    case Value::Kind::f64: return v.as_f64();
    default: return std::nullopt;
    }
}

// Gives the bare JSON word; strings go through json_string instead, which is why the two are mixed
// in the field lists below.
std::string boolean(bool b) { return b ? "true" : "false"; }

qz::Result<void, std::string> done() { return {}; }
qz::Result<void, std::string> bad(std::string why) { return qz::unexpected(std::move(why)); }

} // namespace

// ---- notifications ----

FakeNotifications::FakeNotifications(Harness& h) : harness_(h) {
    // The handler keeps a pointer to this fake, so the fake must still exist whenever the harness
    // runs it.
    h.add("notifications", [this](const Value& line) { return script(line); });
}

FakeNotifications::~FakeNotifications() = default;

// Keys are applied in turn with no rollback: {"installed":false,"code":"x"} reports an error, yet
// installed_ is already false.
qz::Result<void, std::string> FakeNotifications::script(const Value& line) {
    std::lock_guard lock(mutex_);
    if (auto v = flag(line, "installed"))
        installed_ = *v;
    if (auto v = flag(line, "server"))
        server_ = *v;
    if (auto v = flag(line, "markup"))
        markup_ = *v;
    if (auto v = flag(line, "settings"))
        settings_ = *v;
    if (const auto* v = line.find("code")) {
        auto n = number(*v);
        if (!n)
            return bad("code must be a number");
        // The fraction is cut off, so 2.9 becomes 2.
        code_ = static_cast<std::int64_t>(*n);
    }
    if (const auto* v = line.find("verdict")) {
        // A verdict that is not a string turns into "" and so ends in the error branch below.
        const std::string kind = v->is_string() ? v->as_string() : "";
        if (kind == "ok")
            verdict_ = Verdict::ok;
        else if (kind == "error")
            verdict_ = Verdict::error;
        else if (kind == "silent")
            verdict_ = Verdict::silent;
        else
            return bad("verdict must be \"ok\", \"error\" or \"silent\"");
    }
    return done();
}

bool FakeNotifications::installed() {
    std::lock_guard lock(mutex_);
    return installed_;
}

// Takes a snapshot of the scripted state under the lock and works from it afterwards, so a script
// line arriving meanwhile affects the next request, not this one.
void FakeNotifications::show(platform::Notification n, Delivered answer) {
    std::unique_lock lock(mutex_);
    const auto verdict = verdict_;
    const auto code = code_;
    const std::string body = markup_ ? notification_settings::escape_markup(n.body) : n.body;
    // Storing the callback keeps alive whatever it captured; dropping it could look to the caller
    // like an end of the request.
    if (verdict == Verdict::silent)
        withheld_.push_back(answer);
    lock.unlock();
    // Printed before the answer, so the request precedes any output its callback causes. A silent
    // or failing request prints it too.
    harness_.platform_line("notify", {{"id", json_string(n.id)},
                                      {"title", json_string(n.title)},
                                      {"body", json_string(body)},
                                      {"sound", boolean(n.sound)}});
    if (verdict == Verdict::ok)
        answer({});
    else if (verdict == Verdict::error)
        answer(qz::unexpected(code));
}

std::string FakeNotifications::permission(bool /*request*/) {
    std::lock_guard lock(mutex_);
    // Both switches must be on; a missing server looks the same as a missing installation.
    return installed_ && server_ ? "enabled" : "unknown";
}

platform::Status FakeNotifications::open_settings() {
    {
        std::lock_guard lock(mutex_);
        if (!settings_)
            return platform::failed("no notification settings");
    }
    harness_.platform_line("notification_settings");
    return platform::ok();
}

platform::Status FakeNotifications::play_sound() {
    harness_.platform_line("sound", {{"name", json_string("message-new-instant")}});
    return platform::ok();
}

// ---- tray ----

FakeTray::FakeTray(Harness& h) : harness_(h) {
    h.add("tray", [this](const Value& line) { return script(line); });
}

// Picks the handler under the lock and runs it at the end without it.
qz::Result<void, std::string> FakeTray::script(const Value& line) {
    // A line that script_failure takes ends here, so its other keys are not read.
    if (script_failure(line, answers_))
        return done();
    std::function<void()> act;
    {
        std::lock_guard lock(mutex_);
        // Applied before the event, so {"present":true,"event":"left_release"} works on a tray
        // that was gone, while "present":false with an event fails.
        if (auto v = flag(line, "present"))
            present_ = *v;
        if (const auto* e = line.find("event")) {
            const std::string event = e->is_string() ? e->as_string() : "";
            if (!built_ || !present_)
                return bad("no tray icon");
            if (event == "left_release") {
                // Copied, so the call below needs no lock. If build was given no click handler,
                // act stays empty and nothing runs.
                act = on_click_;
            } else if (event == "right_click") {
                act = [this] { harness_.platform_line("tray_menu"); };
            } else if (event == "menu") {
                const auto* item = line.find("item");
                if (!item || !item->is_string())
                    return bad("menu needs an item");
                // The id is copied into the closure because act runs after this block has ended.
                act = [this, id = item->as_string()] { on_item_(id); };
            } else {
                return bad("event must be \"left_release\", \"right_click\" or \"menu\"");
            }
        }
    }
    // Handlers run without the lock: they call back into the platform.
    if (act)
        act();
    return done();
}

platform::Status FakeTray::build(const std::optional<platform::Rgba>& icon, std::string tooltip,
                                 std::vector<platform::TrayMenuItem> menu,
                                 std::function<void(const std::string&)> on_item,
                                 std::function<void()> on_click) {
    {
        std::lock_guard lock(mutex_);
        built_ = true;
        tooltip_ = std::move(tooltip);
        // The pixels are not kept, just whether there was an icon; an icon given at build counts
        // as a template.
        icon_kind_ = icon ? "template" : "none";
        menu_ = std::move(menu);
        on_item_ = std::move(on_item);
        on_click_ = std::move(on_click);
    }
    // Built once at every start: no line, so that only changes show.
    return platform::ok();
}

bool FakeTray::present() const {
    std::lock_guard lock(mutex_);
    return built_ && present_;
}

platform::Status FakeTray::set_icon(const platform::Rgba&, bool is_template) {
    // Checked before any change, so a scripted failure leaves the icon kind as it was and prints
    // no line.
    if (auto f = answers_.take_failure())
        return platform::failed(std::move(*f));
    {
        std::lock_guard lock(mutex_);
        icon_kind_ = is_template ? "template" : "colour";
    }
    // report() locks mutex_ itself and std::mutex is not recursive, so the scope above has to end
    // first.
    report();
    return platform::ok();
}

platform::Status FakeTray::set_tooltip(const std::string& text) {
    std::lock_guard lock(mutex_);
    // Prints nothing; the new text shows up in the line of the next icon change.
    tooltip_ = text;
    return platform::ok();
}

void FakeTray::report() {
    std::string tooltip;
    std::string icon;
    {
        std::lock_guard lock(mutex_);
        tooltip = tooltip_;
        icon = icon_kind_;
    }
    harness_.platform_line("tray", {{"tooltip", json_string(tooltip)}, {"icon", json_string(icon)}});
}

// ---- badge ----

FakeBadge::FakeBadge(Harness& h) : harness_(h) {
    h.add("badge", [this](const Value& line) {
        // The result is ignored, so a badge line without a failure key is accepted as well.
        script_failure(line, answers_);
        return done();
    });
}

platform::Status FakeBadge::set_count(std::uint32_t count) {
    if (auto f = answers_.take_failure())
        return platform::failed(std::move(*f));
    // A count of 0 prints "visible":false, and 3 prints "count":3 with "visible":true.
    harness_.platform_line("badge", {{"count", std::to_string(count)}, {"visible", boolean(count != 0)}});
    return platform::ok();
}

// ---- idle ----

FakeIdle::FakeIdle(Harness& h) {
    h.add("idle", [this](const Value& line) -> qz::Result<void, std::string> {
        const auto* v = line.find("seconds");
        if (!v)
            return bad("idle needs seconds");
        std::lock_guard lock(mutex_);
        // Null clears the value, which makes seconds_since_input answer an error; a missing key is
        // refused above.
        if (v->is_null()) {
            seconds_.reset();
            return done();
        }
        auto n = number(*v);
        if (!n)
            return bad("seconds must be a number or null");
        seconds_ = *n;
        return done();
    });
}

qz::Result<double, std::string> FakeIdle::seconds_since_input() {
    std::lock_guard lock(mutex_);
    if (!seconds_)
        return qz::unexpected(std::string("idle time unknown (scripted)"));
    return *seconds_;
}

// ---- clock ----

FakeClock::FakeClock(Harness& h) {
    // The lock is left to set(), which takes it; holding it here as well would deadlock.
    h.add("clock", [this](const Value& line) -> qz::Result<void, std::string> {
        const auto* v = line.find("now");
        if (!v || !v->is_string())
            return bad("clock needs now");
        auto t = protocol::parse_datetime(v->as_string());
        if (!t)
            return bad(t.error());
        set(*t);
        return done();
    });
}

protocol::DateTime FakeClock::now() {
    std::lock_guard lock(mutex_);
    // A fixed time stands still: repeated calls give the same value until set() replaces it.
    return fixed_ ? *fixed_ : platform::SystemClock().now();
}

void FakeClock::set(protocol::DateTime t) {
    std::lock_guard lock(mutex_);
    fixed_ = t;
}

// ---- icon ----

void script_icon(Harness& h, platform::AppIcon& icon) {
    // Holds a reference to the icon, which must outlive the registered handler.
    h.add("icon", [&icon](const Value& line) -> qz::Result<void, std::string> {
        auto present = flag(line, "present");
        if (!present)
            return bad("icon needs present");
        icon.set_present(*present);
        return done();
    });
}

} // namespace qz::desktop::door

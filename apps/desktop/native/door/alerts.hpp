#pragma once
// Scripted fakes of the alert facilities: notification service, tray, launcher badge, idle
// seconds, wall clock and the application icon. Each registers its script with the harness
// (absent keys keep their value):
//
//   {"fake":"notifications","installed":bool,"server":bool,"verdict":"ok"|"error"|"silent",
//    "code":N,"markup":bool,"settings":bool}
//   {"fake":"tray","event":"left_release"|"right_click"|"menu","item":"open"|"quit"}
//   {"fake":"tray","present":bool}              the tray icon gone / back
//   {"fake":"tray","fail":"text"|null}          the next icon change fails
//   {"fake":"badge","fail":"text"|null}         the next badge request fails
//   {"fake":"idle","seconds":N|null}            null: the system cannot tell
//   {"fake":"clock","now":"<RFC 3339>"}         local time follows the process's TZ
//   {"fake":"icon","present":bool}              the application icon missing / back
//
// Platform lines: {"platform":"notify","id","title","body","sound"} for every request that
// reaches the service, {"platform":"sound","name"}, {"platform":"badge","count","visible"},
// {"platform":"tray","tooltip","icon":"template"|"colour"} on every icon change (not for the
// tray built at start), {"platform":"tray_menu"} and
// {"platform":"notification_settings"}.

#include "door/harness.hpp"
#include "platform/clock.hpp"
#include "platform/icon.hpp"
#include "platform/platform.hpp"

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qz::desktop::door {

class FakeNotifications final : public platform::Notifications {
public:
    explicit FakeNotifications(Harness& h);
    ~FakeNotifications() override;

    bool installed() override;
    void show(platform::Notification n, Delivered done) override;
    std::string platform_name() const override { return "linux"; }
    std::string permission(bool request) override;
    platform::Status open_settings() override;
    platform::Status play_sound() override;

private:
    qz::Result<void, std::string> script(const protocol::json::Value& line);

    Harness& harness_;
    std::mutex mutex_;
    bool installed_ = true;
    bool server_ = true;
    enum class Verdict { ok, error, silent } verdict_ = Verdict::ok;
    std::int64_t code_ = 0;
    bool markup_ = false;
    bool settings_ = true;
    std::vector<Delivered> withheld_; // "silent": never answered while the fake lives
};

class FakeTray final : public platform::Tray {
public:
    explicit FakeTray(Harness& h);

    platform::Status build(const std::optional<platform::Rgba>& icon, std::string tooltip,
                           std::vector<platform::TrayMenuItem> menu,
                           std::function<void(const std::string&)> on_item,
                           std::function<void()> on_click) override;
    bool present() const override;
    platform::Status set_icon(const platform::Rgba& icon, bool is_template) override;
    platform::Status set_tooltip(const std::string& text) override;

private:
    qz::Result<void, std::string> script(const protocol::json::Value& line);
    void report(); // the tray line with the current look

    Harness& harness_;
    mutable std::mutex mutex_;
    bool built_ = false;
    bool present_ = true;
    std::string tooltip_;
    std::string icon_kind_ = "none";
    std::vector<platform::TrayMenuItem> menu_;
    std::function<void(const std::string&)> on_item_;
    std::function<void()> on_click_;
    Answers<int> answers_; // failures only
};

class FakeBadge final : public platform::Badge {
public:
    explicit FakeBadge(Harness& h);
    platform::Status set_count(std::uint32_t count) override;

private:
    Harness& harness_;
    Answers<int> answers_; // failures only
};

class FakeIdle final : public platform::Idle {
public:
    explicit FakeIdle(Harness& h);
    qz::Result<double, std::string> seconds_since_input() override;

private:
    std::mutex mutex_;
    std::optional<double> seconds_ = 0.0;
};

// Reads the machine's clock until a script fixes the time.
class FakeClock final : public platform::Clock {
public:
    FakeClock() = default;
    explicit FakeClock(Harness& h);
    protocol::DateTime now() override;
    void set(protocol::DateTime t);

private:
    std::mutex mutex_;
    std::optional<protocol::DateTime> fixed_;
};

// Registers the "icon" script over the program's icon facility.
void script_icon(Harness& h, platform::AppIcon& icon);

} // namespace qz::desktop::door

#pragma once
// Notifications through the desktop's notification server (org.freedesktop.Notifications on
// the session bus), the in-front sound through libcanberra, and the desktop's notification
// settings.

#include "linux/sound.hpp"
#include "platform/notifications.hpp"

#include <QObject>

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace qz::desktop::platform::qt {

class Notifier final : public QObject, public Notifications {
    Q_OBJECT
public:
    // Sound names of the freedesktop sound theme.
    static constexpr const char* kSoundName = "message-new-instant";
    static constexpr const char* kAppName = "Norvale Kelvo";

    // `executable`: where this program runs from (decides "installed"); `identifier`: the
    // application id ("net.tamsel.kelvo"). Lives on the main (Qt) thread.
    Notifier(std::filesystem::path executable, std::string identifier, QObject* parent = nullptr);

    bool installed() override;
    void show(Notification n, Delivered done) override;
    std::string platform_name() const override { return "linux"; }
    std::string permission(bool request) override;
    Status open_settings() override;
    Status play_sound() override;

private:
    void send_on_main(Notification n, Delivered done);
    void notify(const Notification& n, Delivered done);

    bool installed_;
    Sound sound_;
    // Whether the server renders markup in bodies: asked once, on the first notification.
    std::optional<bool> markup_;
    bool asking_ = false;
    std::deque<std::pair<Notification, Delivered>> waiting_; // until the answer comes
};

} // namespace qz::desktop::platform::qt

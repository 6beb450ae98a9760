/*
 * Keeps a small picture of the server state from gateway events and turns notify and call events
 * into notification text. The caller holds the context's mutex and passes an event to track and
 * then to decide, which picks the message or the call path. Both paths stay silent under
 * do-not-disturb; the message path also needs the message and its channel to have been tracked.
 * The body helper cuts text between characters and falls back to files and embeds.
 */
#include "session/notify.hpp"

#include "alerts/texts.hpp"
#include "qz/protocol/text.hpp"

#include <fmt/format.h>

#include <ctime>

namespace qz::desktop::session {

namespace gw = protocol::gateway;
using protocol::Uuid;

protocol::TimeOfDay local_time_of_day(const protocol::DateTime& t) {
    const std::time_t secs = static_cast<std::time_t>(t.seconds);
    std::tm tm{};
    if (!localtime_r(&secs, &tm))
        return {};
    // tm_sec may be 60 in a leap second, so 23:59:60 is reported as 23:59:59.
    return {static_cast<std::uint8_t>(tm.tm_hour), static_cast<std::uint8_t>(tm.tm_min),
            static_cast<std::uint8_t>(tm.tm_sec > 59 ? 59 : tm.tm_sec)};
}

void NotifyCtx::track(const gw::ServerEvent& event) {
    if (const auto* e = event.get<gw::ServerEvent::Ready>()) {
        const auto& ready = e->payload;
        // Ready is a full snapshot: channels, names and the own profile are rebuilt so that
        // nothing stale survives a reconnect. me_ must be set first because the member loop
        // compares against it. recent_ is kept, so a notify after a reconnect can still find an
        // earlier message.
        me_ = ready.me;
        channels_.clear();
        for (const auto& c : ready.channels)
            channels_.insert_or_assign(c.id, ChannelEntry{c.kind, c.name});
        names_.clear();
        profile_.reset();
        for (const auto& m : ready.members) {
            names_.insert_or_assign(m.user.id, m.user.display_name);
            if (!profile_ && m.user.id == me_->user.id)
                profile_ = m.profile;
        }
    } else if (const auto* e = event.get<gw::ServerEvent::MessageCreate>()) {
        // Evicting before the push keeps the queue within its limit: with 300 held, the next
        // message drops the oldest and the size stays 300.
        if (recent_.size() >= kRecentMessages)
            recent_.pop_front();
        recent_.push_back(e->payload);
    } else if (const auto* e = event.get<gw::ServerEvent::ChannelUpsert>()) {
        channels_.insert_or_assign(e->payload.id, ChannelEntry{e->payload.kind, e->payload.name});
    } else if (const auto* e = event.get<gw::ServerEvent::ChannelRemove>()) {
        channels_.erase(e->channel_id);
    } else if (const auto* e = event.get<gw::ServerEvent::MemberUpsert>()) {
        const auto& m = e->payload;
        names_.insert_or_assign(m.user.id, m.user.display_name);
        if (me_ && m.user.id == me_->user.id)
            profile_ = m.profile;
    } else if (const auto* e = event.get<gw::ServerEvent::MeUpdate>()) {
        me_ = e->payload;
    }
}

std::optional<Notification> NotifyCtx::decide(const gw::ServerEvent& event) const {
    if (const auto* n = event.get<gw::ServerEvent::Notify>())
        return for_notify(n->channel_id, n->message_id, n->reason);
    if (const auto* c = event.get<gw::ServerEvent::DmCall>())
        return for_call(*c);
    return std::nullopt;
}

bool NotifyCtx::do_not_disturb() const {
    // Without an own profile, as before the first ready, notifications are not held back.
    if (!profile_)
        return false;
    // One clock reading serves both arguments, so the instant and its local time of day always
    // describe the same moment.
    const auto now = clock_.now();
    return protocol::do_not_disturb(&*profile_, now, zone_(now));
}

std::optional<Notification> NotifyCtx::for_notify(const Uuid& channel_id, const Uuid& message_id,
                                                  gw::NotifyReason reason) const {
    if (do_not_disturb())
        return std::nullopt;
    const protocol::Message* message = nullptr;
    // Searching from the back picks the latest copy if an id was received twice. A message already
    // evicted, or never tracked, yields no notification.
    for (auto it = recent_.rbegin(); it != recent_.rend(); ++it) {
        if (it->id == message_id) {
            message = &*it;
            break;
        }
    }
    if (!message)
        return std::nullopt;
    const auto channel = channels_.find(channel_id);
    if (channel == channels_.end())
        return std::nullopt;

    const std::string& author = message->author.name;
    const std::string& name = channel->second.name;
    const bool dm = channel->second.kind == protocol::ChannelKind::dm;
    std::string title;
    // In a direct message the author alone names the conversation; elsewhere the channel name is
    // the first format argument and the author the second. The templates are checked at run time,
    // so one asking for more arguments than are passed here throws.
    switch (reason) {
    case gw::NotifyReason::thread:
        title = dm ? fmt::format(fmt::runtime(alerts::texts::kTitleThreadDm), author)
                   : fmt::format(fmt::runtime(alerts::texts::kTitleThread), name, author);
        break;
    case gw::NotifyReason::channel:
        title = dm ? author : fmt::format(fmt::runtime(alerts::texts::kTitleChannelWide), name, author);
        break;
    case gw::NotifyReason::dm:
    case gw::NotifyReason::mention:
        title = dm ? author : fmt::format(fmt::runtime(alerts::texts::kTitleChannel), name, author);
        break;
    }
    return Notification{std::move(title), notification_body(*message)};
}

std::optional<Notification> NotifyCtx::for_call(const gw::ServerEvent::DmCall& call) const {
    if (call.status != gw::DmCallStatus::ringing)
        return std::nullopt;
    // Only the called user is alerted; the caller's own session also stops here, as does one that
    // has not seen ready.
    if (!me_ || call.callee_id != me_->user.id)
        return std::nullopt;
    if (do_not_disturb())
        return std::nullopt;
    const auto caller = names_.find(call.caller_id);
    const std::string_view who =
        caller == names_.end() ? alerts::texts::kCallUnknownCaller : std::string_view(caller->second);
    return Notification{fmt::format(fmt::runtime(alerts::texts::kCallTitle), who),
                        std::string(alerts::texts::kCallBody)};
}

namespace {

// Decodes one scalar value of well-formed UTF-8 at p; `n` is its length.
char32_t scalar_at(const unsigned char* p, std::size_t n) {
    // Indexed by sequence length, 1 to 4, to strip the length bits of the lead byte. For C3 A9, n
    // is 2: C3 & 1F gives 3, then 3 << 6 | 29 gives E9.
    static constexpr unsigned char kLead[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t cp = p[0] & kLead[n];
    for (std::size_t i = 1; i < n; ++i)
        cp = (cp << 6) | (p[i] & 0x3F);
    return cp;
}

// The first `limit` scalar values of s, and whether s holds anything but white space.
std::pair<std::string_view, bool> head_of(std::string_view s, std::size_t limit) {
    const auto* begin = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = begin + s.size();
    const auto* p = begin;
    const unsigned char* cut = nullptr;
    std::size_t count = 0;
    bool visible = false;
    // Runs until both answers are known, so it may read past the cut while only white space has
    // been seen. With limit 3, "abcdef" is visible at once and cut after "c"; a text shorter than
    // the limit never sets cut and is returned whole.
    while (p < end && (!visible || !cut)) {
        std::size_t n = protocol::text::utf8_length(p, end);
        if (n == 0)
            n = 1; // the reader admits well-formed text only; stay safe all the same
        if (!visible && !protocol::text::is_white_space(scalar_at(p, n)))
            visible = true;
        p += n;
        if (++count == limit && !cut)
            cut = p;
    }
    const auto length = static_cast<std::size_t>((cut ? cut : end) - begin);
    return {s.substr(0, length), visible};
}

} // namespace

std::string notification_body(const protocol::Message& m) {
    const auto [head, visible] = head_of(m.content, NotifyCtx::kBodyChars);
    // Text of nothing but white space counts as no text, so a file sent with a blank message is
    // still announced by its name.
    if (visible)
        return std::string(head);
    if (!m.attachments.empty())
        return fmt::format(fmt::runtime(alerts::texts::kBodyFile), m.attachments.front().filename);
    if (!m.p2p_files.empty())
        return fmt::format(fmt::runtime(alerts::texts::kBodyFile), m.p2p_files.front().filename);
    if (!m.embeds.empty()) {
        const auto& e = m.embeds.front();
        if (e.title)
            return *e.title;
        if (e.description)
            return *e.description;
    }
    return {};
}

} // namespace qz::desktop::session

/*
 * Decides which gateway events become a desktop notification, and with what title and body.
 * NotifyCtx is fed events through track, which builds up channels, members and recent messages,
 * and decide then judges one event against that state, the clock and the local time of day. Most
 * rules sit in one table of event sequences; separate tests cover message eviction, a repeated
 * ready, the body text and the time zone. Small builders supply events with fixed ids and names.
 */
#include "session/notify.hpp"

#include "door/alerts.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace qz::desktop::session {
namespace {

namespace gw = protocol::gateway;
using gw::ServerEvent;
using protocol::ChannelKind;
using protocol::Uuid;

// Only the last byte is set, so numbers must differ wherever ids should.
Uuid id(std::uint8_t n) {
    Uuid u;
    u.bytes[15] = n;
    return u;
}

const Uuid kMe = id(1);
const Uuid kKim = id(2);
const Uuid kDev = id(10);
const Uuid kDm = id(11);
const Uuid kMsg = id(20);

// Dereferences the parse result unchecked, so the text must be a valid date and time.
protocol::DateTime at(std::string_view text) { return *protocol::parse_datetime(text); }

protocol::Member member(const Uuid& user, std::string name, protocol::Profile profile = {}) {
    protocol::Member m;
    m.user.id = user;
    m.user.display_name = std::move(name);
    m.profile = std::move(profile);
    return m;
}

protocol::Channel channel(const Uuid& cid, ChannelKind kind, std::string name) {
    protocol::Channel c;
    c.id = cid;
    c.kind = kind;
    c.name = std::move(name);
    return c;
}

// The own profile goes into the member list entry for kMe, while p.me only says who that is. The
// do-not-disturb cases therefore depend on the member entry being matched by id.
ServerEvent ready(protocol::Profile own = {}) {
    gw::ReadyPayload p;
    p.me.user.id = kMe;
    p.channels = {channel(kDev, ChannelKind::text, "dev"), channel(kDm, ChannelKind::dm, "kim")};
    p.members = {member(kKim, "김민수"), member(kMe, "지우", std::move(own))};
    return {ServerEvent::Ready{std::move(p)}};
}

// Always placed in kDev; direct-message cases change channel_id afterwards. The author name "Kim"
// differs from the member name "김민수" on purpose of the checks: message titles show the former and
// call titles the latter.
protocol::Message text_message(const Uuid& mid, std::string content) {
    protocol::Message m;
    m.id = mid;
    m.channel_id = kDev;
    m.author.name = "Kim";
    m.content = std::move(content);
    return m;
}

ServerEvent created(protocol::Message m) { return {ServerEvent::MessageCreate{std::move(m)}}; }
ServerEvent notify(gw::NotifyReason reason, const Uuid& cid = kDev, const Uuid& mid = kMsg) {
    return {ServerEvent::Notify{cid, mid, reason}};
}
// By default Kim calls the own user; swapping the two ids makes it a call for someone else.
ServerEvent call(gw::DmCallStatus status, const Uuid& caller = kKim, const Uuid& callee = kMe) {
    return {ServerEvent::DmCall{kDm, id(30), caller, callee, status}};
}
// An empty start means no schedule, and end is then ignored. The times are not checked here, so a
// row can pass unreadable text such as "9pm".
protocol::Profile dnd(std::optional<std::string> until, std::string start = "",
                      std::string end = "") {
    protocol::Profile p;
    if (until)
        p.dnd_until = at(*until);
    if (!start.empty())
        p.dnd_schedule = protocol::DndSchedule{std::move(start), std::move(end)};
    return p;
}
// Carries a complete member entry, the same way a profile change arrives after ready.
ServerEvent own_update(protocol::Profile p) { return {ServerEvent::MemberUpsert{member(kMe, "지우", std::move(p))}}; }

// Returns an optional so that rows can hold either this or nullopt as the wanted result.
std::optional<Notification> note(std::string title, std::string body) {
    return Notification{std::move(title), std::move(body)};
}

// The last two fields default to noon, so only rows about the schedule need to spell them out.
struct Case {
    std::string name;
    std::vector<ServerEvent> events; // tracked in order; the last one is decided on
    std::optional<Notification> want;
    std::string now = "2026-12-31T12:00:00Z";
    // Set independently of now: the schedule is judged by this value and dnd_until by now.
    protocol::TimeOfDay local{12, 0, 0};
};

// Takes the list by value, so a shared base can be extended again and again without changing.
std::vector<ServerEvent> with(std::vector<ServerEvent> before, ServerEvent last) {
    before.push_back(std::move(last));
    return before;
}

// Sequences matter as much as single events: a notification needs a ready, a known channel and an
// already arrived message. The same notify therefore gives nothing when it comes before its
// message or after its channel was removed. A channel added later by an upsert works like one from
// ready.
std::vector<Case> cases() {
    using R = gw::NotifyReason;
    using S = gw::DmCallStatus;
    // Also used by the edit row, where a later MessageUpdate carries other text but the
    // notification still shows this one.
    const auto msg = created(text_message(kMsg, "배포 확인 부탁드려요"));
    auto dm_msg = text_message(kMsg, "안녕하세요");
    dm_msg.channel_id = kDm;
    const auto base = std::vector<ServerEvent>{ready(), msg};
    const auto dm_base = std::vector<ServerEvent>{ready(), created(dm_msg)};
    // This window runs past midnight: 23:30 and 06:59:59 are inside, 21:59 and 07:00 are outside.
    // The start belongs to the window and the end does not.
    const auto quiet_night = std::vector<ServerEvent>{ready(dnd(std::nullopt, "22:00", "07:00")), msg};

    // In a direct message the title is only the author, whatever the reason, apart from the thread
    // prefix; the channel's kind decides, not the reason. With now at 12:00:00, dnd_until 12:00:01
    // holds back and 12:00:00 does not. An active dnd_until holds back even at noon with a
    // schedule of 01:00 to 02:00. Equal start and end, or an unreadable time, mean no quiet
    // window. Calls obey the same two rules, and only a ringing call to the own user is announced.
    std::vector<Case> c = {
        // Titles by reason and channel kind.
        {"mention in a channel", with(base, notify(R::mention)), note("#dev · Kim", "배포 확인 부탁드려요")},
        {"dm reason in a channel", with(base, notify(R::dm)), note("#dev · Kim", "배포 확인 부탁드려요")},
        {"@channel", with(base, notify(R::channel)), note("#dev · Kim (@channel)", "배포 확인 부탁드려요")},
        {"thread in a channel", with(base, notify(R::thread)), note("주제 대화 · #dev · Kim", "배포 확인 부탁드려요")},
        {"dm", with(dm_base, notify(R::dm, kDm)), note("Kim", "안녕하세요")},
        {"mention in a dm", with(dm_base, notify(R::mention, kDm)), note("Kim", "안녕하세요")},
        {"@channel in a dm", with(dm_base, notify(R::channel, kDm)), note("Kim", "안녕하세요")},
        {"thread in a dm", with(dm_base, notify(R::thread, kDm)), note("주제 대화 · Kim", "안녕하세요")},
        // Messages and channels that are not known.
        {"notify before its message", {ready(), notify(R::mention)}, std::nullopt},
        {"unknown channel", with(base, notify(R::mention, id(99))), std::nullopt},
        {"no ready yet", {msg, notify(R::mention)}, std::nullopt},
        {"removed channel", with(with(base, {ServerEvent::ChannelRemove{kDev}}), notify(R::mention)), std::nullopt},
        {"channel added later", with({ready(), {ServerEvent::ChannelUpsert{channel(id(12), ChannelKind::voice, "회의실")}},
                                      created([] { auto m = text_message(kMsg, "x"); m.channel_id = id(12); return m; }())},
                                     notify(R::mention, id(12))), note("#회의실 · Kim", "x")},
        {"edit keeps the arrived content", with(with(base, {ServerEvent::MessageUpdate{text_message(kMsg, "고친 글")}}), notify(R::mention)),
         note("#dev · Kim", "배포 확인 부탁드려요")},
        // do-not-disturb until: strict.
        {"dnd until in the future", with({ready(dnd("2026-12-31T12:00:01Z")), msg}, notify(R::mention)), std::nullopt},
        {"dnd until now", with({ready(dnd("2026-12-31T12:00:00Z")), msg}, notify(R::mention)), note("#dev · Kim", "배포 확인 부탁드려요")},
        {"dnd until passed", with({ready(dnd("2026-12-31T11:00:00Z")), msg}, notify(R::mention)), note("#dev · Kim", "배포 확인 부탁드려요")},
        {"dnd until beats the schedule", with({ready(dnd("2027-01-01T00:00:00Z", "01:00", "02:00")), msg}, notify(R::mention)), std::nullopt},
        {"dnd set later by member_upsert", with(with(base, own_update(dnd("2027-01-01T00:00:00Z"))), notify(R::mention)), std::nullopt},
        {"someone else's dnd", with(with(base, {ServerEvent::MemberUpsert{member(kKim, "김민수", dnd("2027-01-01T00:00:00Z"))}}), notify(R::mention)),
         note("#dev · Kim", "배포 확인 부탁드려요")},
        // The daily schedule by local time.
        {"night 23:30", with(quiet_night, notify(R::mention)), std::nullopt, "2026-12-31T12:00:00Z", {23, 30, 0}},
        {"night 06:59:59", with(quiet_night, notify(R::mention)), std::nullopt, "2026-12-31T12:00:00Z", {6, 59, 59}},
        {"night 07:00", with(quiet_night, notify(R::mention)), note("#dev · Kim", "배포 확인 부탁드려요"), "2026-12-31T12:00:00Z", {7, 0, 0}},
        {"night 21:59", with(quiet_night, notify(R::mention)), note("#dev · Kim", "배포 확인 부탁드려요"), "2026-12-31T12:00:00Z", {21, 59, 0}},
        {"day 09:00 start", with({ready(dnd(std::nullopt, "09:00", "18:00")), msg}, notify(R::mention)), std::nullopt, "2026-12-31T12:00:00Z", {9, 0, 0}},
        {"day 18:00 end", with({ready(dnd(std::nullopt, "09:00", "18:00")), msg}, notify(R::mention)), note("#dev · Kim", "배포 확인 부탁드려요"), "2026-12-31T12:00:00Z", {18, 0, 0}},
        {"start equals end", with({ready(dnd(std::nullopt, "09:00", "09:00")), msg}, notify(R::mention)), note("#dev · Kim", "배포 확인 부탁드려요"), "2026-12-31T12:00:00Z", {9, 0, 0}},
        {"unreadable schedule", with({ready(dnd(std::nullopt, "9pm", "07:00")), msg}, notify(R::mention)), note("#dev · Kim", "배포 확인 부탁드려요"), "2026-12-31T12:00:00Z", {23, 0, 0}},
        // Calls.
        {"ringing call", with({ready()}, call(S::ringing)), note("김민수님의 음성 통화 요청", "앱을 열어 통화를 받거나 거절하세요.")},
        {"unknown caller", with({ready()}, call(S::ringing, id(77))), note("상대방님의 음성 통화 요청", "앱을 열어 통화를 받거나 거절하세요.")},
        {"accepted call", with({ready()}, call(S::accepted)), std::nullopt},
        {"declined call", with({ready()}, call(S::declined)), std::nullopt},
        {"ended call", with({ready()}, call(S::ended)), std::nullopt},
        {"call for someone else", with({ready()}, call(S::ringing, kMe, kKim)), std::nullopt},
        {"call before ready", {call(S::ringing)}, std::nullopt},
        {"call under dnd", with({ready(dnd("2027-01-01T00:00:00Z"))}, call(S::ringing)), std::nullopt},
        {"call in the quiet window", with({ready(dnd(std::nullopt, "22:00", "07:00"))}, call(S::ringing)), std::nullopt, "2026-12-31T12:00:00Z", {23, 0, 0}},
        // Other events decide nothing.
        {"a message alone", base, std::nullopt},
    };
    return c;
}

TEST(NotifyCtx, DecisionTable) {
    for (const auto& c : cases()) {
        door::FakeClock clock;
        clock.set(at(c.now));
        // A new context for each row keeps state from leaking between them. The injected function
        // ignores its argument and returns the row's local time.
        NotifyCtx ctx(clock, [&](const protocol::DateTime&) { return c.local; });
        // The last event is tracked as well before it is decided on, so deciding must work with
        // its effects already in the state.
        for (const auto& e : c.events)
            ctx.track(e);
        EXPECT_EQ(ctx.decide(c.events.back()), c.want) << c.name;
    }
}

TEST(NotifyCtx, KeepsTheLast300Messages) {
    door::FakeClock clock;
    NotifyCtx ctx(clock, [](const protocol::DateTime&) { return protocol::TimeOfDay{12, 0, 0}; });
    ctx.track(ready());
    ctx.track(created(text_message(id(200), "old")));
    // Random ids keep the fillers distinct. With "old" they make exactly 300 messages, and the one
    // added after the first check pushes out the oldest.
    for (int i = 0; i < 299; ++i)
        ctx.track(created(text_message(protocol::uuid_v4(), "newer")));
    EXPECT_TRUE(ctx.for_notify(kDev, id(200), gw::NotifyReason::mention)) << "299 newer: kept";
    ctx.track(created(text_message(protocol::uuid_v4(), "newest")));
    EXPECT_FALSE(ctx.for_notify(kDev, id(200), gw::NotifyReason::mention)) << "300 newer: evicted";
}

TEST(NotifyCtx, ReadyRebuildsButKeepsMessages) {
    door::FakeClock clock;
    clock.set(at("2026-12-31T12:00:00Z"));
    NotifyCtx ctx(clock, [](const protocol::DateTime&) { return protocol::TimeOfDay{12, 0, 0}; });
    // Ends twelve hours after the clock's time, so it is in force for the first check.
    ctx.track(ready(dnd("2027-01-01T00:00:00Z")));
    ctx.track(created(text_message(kMsg, "hi")));
    // The message is known here, so the empty result comes from do-not-disturb, which for_notify
    // applies itself.
    EXPECT_FALSE(ctx.for_notify(kDev, kMsg, gw::NotifyReason::mention));
    ctx.track(ready()); // reconnect: the profile no longer holds back, the message stays
    EXPECT_EQ(ctx.for_notify(kDev, kMsg, gw::NotifyReason::mention), note("#dev · Kim", "hi"));
}

TEST(NotifyCtx, Body) {
    auto m = text_message(kMsg, "");
    std::string hangul;
    // Each syllable takes three bytes in UTF-8, so the text is 750 bytes long and its first 200
    // characters are the 600 bytes used below.
    for (int i = 0; i < 250; ++i)
        hangul += "가";
    struct BodyCase {
        std::string name;
        std::function<void(protocol::Message&)> shape;
        std::string want;
    };
    protocol::Attachment a;
    a.filename = "a.pdf";
    protocol::P2pFile f;
    f.filename = "big.iso";
    protocol::Embed titled;
    titled.title = "제목";
    titled.description = "설명";
    protocol::Embed described;
    described.description = "설명";
    // The first source with something to show wins: text, attachment, peer-to-peer file, embed
    // title, embed description. White space alone, including the wide space U+3000, counts as no
    // text, but visible text keeps its leading space. The limit is 200 code points, not bytes or
    // UTF-16 units: 199 letters and two emoji make 201, so one emoji is cut and the other stays
    // whole.
    const std::vector<BodyCase> table = {
        {"250 Hangul syllables", [&](auto& x) { x.content = hangul; }, hangul.substr(0, 600)},
        {"200 exactly", [&](auto& x) { x.content = hangul.substr(0, 600); }, hangul.substr(0, 600)},
        {"leading white space kept", [](auto& x) { x.content = "  \n hi"; }, "  \n hi"},
        {"white space only falls through", [&](auto& x) { x.content = " \n\t\u3000"; x.attachments = {a}; }, "📎 a.pdf"},
        {"attachment before files", [&](auto& x) { x.attachments = {a}; x.p2p_files = {f}; }, "📎 a.pdf"},
        {"peer-to-peer file", [&](auto& x) { x.p2p_files = {f}; }, "📎 big.iso"},
        {"embed title", [&](auto& x) { x.embeds = {titled}; }, "제목"},
        {"embed description", [&](auto& x) { x.embeds = {described}; }, "설명"},
        {"empty embed", [&](auto& x) { x.embeds = {protocol::Embed{}}; }, ""},
        {"nothing", [](auto&) {}, ""},
        {"emoji count as one", [](auto& x) { x.content = std::string(199, 'a') + "😀😀"; }, std::string(199, 'a') + "😀"},
    };
    for (const auto& c : table) {
        // A new copy of the empty message for each row, so shapes do not add up.
        auto x = m;
        c.shape(x);
        EXPECT_EQ(notification_body(x), c.want) << c.name;
    }
}

TEST(NotifyCtx, LocalTimeFollowsTheProcessZone) {
    // 2026-12-31T15:30:05Z is 00:30:05 the next day in Seoul (UTC+9, no summer time).
    const char* old = std::getenv("TZ");
    // Copied because setenv may overwrite or free the text that getenv points to.
    const std::string saved = old ? old : "";
    // POSIX counts offsets westwards, so "KST-9" means nine hours ahead of UTC.
    setenv("TZ", "KST-9", 1);
    tzset();
    const auto t = local_time_of_day(at("2026-12-31T15:30:05Z"));
    // An unset TZ has to be unset again, since an empty value does not mean the system's default
    // zone. The second tzset makes the C library take up the restored setting before other tests
    // run.
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    EXPECT_EQ(t, (protocol::TimeOfDay{0, 30, 5}));
}

} // namespace
} // namespace qz::desktop::session

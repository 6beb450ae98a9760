/*
 * Runs the desktop program headless: a detached reader turns input lines into tasks, and the loop
 * in Door::run() executes them one at a time on the thread that called it. A line scripts a fake,
 * asks for a sync, awaits an event or is handed to the program as a call. Answers and events come
 * back through DoorLink, are printed, and are matched against the open calls, syncs and awaits
 * guarded by book_. The queue has its own mutex; when both locks are needed, book_ is taken first,
 * so the loop releases the queue before it touches the books.
 */
#include "door/door.hpp"
#include "app/run.hpp"
#include "commands/wire.hpp"
#include "door/alerts.hpp"
#include "door/fakes.hpp"

#include <spdlog/sinks/stdout_sinks.h>

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace qz::desktop::door {

namespace json = protocol::json;
using Clock = std::chrono::steady_clock;

namespace {

// The main thread's queue; shared with the stdin reader, which may outlive the door.
struct Queue {
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<std::function<void()>> tasks;
    bool eof = false;
    bool dirty = false; // something the loop waits for changed

    // Called with book_ held, so nothing may take book_ while it holds this mutex.
    void wake() {
        std::lock_guard g(mutex);
        dirty = true;
        cv.notify_all();
    }
};

class Door;

// What the page would receive: printed, and watched for answers and events.
class DoorLink final : public platform::PageLink {
public:
    explicit DoorLink(Door& door) : door_(door) {}
    void send(std::string line) override;
    void send_raw(std::uint64_t id, std::vector<std::uint8_t> bytes) override;

private:
    Door& door_;
};

class Door final : public platform::Shell {
public:
    Door(std::istream& in, std::ostream& out, DoorOptions options)
        : in_(in), out_(out), harness_(out_), window_(harness_, "main"), opener_(harness_), schemes_(harness_),
          dialogs_(harness_), notifications_(harness_), tray_(harness_), badge_(harness_),
          idle_(harness_), self_update_(harness_, [this] { quit(0); }), clock_(harness_),
          options_(std::move(options)), queue_(std::make_shared<Queue>()),
          link_(std::make_shared<DoorLink>(*this)),
          platform_{*this, schemes_, instance_, opener_, dialogs_,
                    options_.credentials ? *options_.credentials : credentials_, notifications_,
                    tray_, badge_, idle_, self_update_, clock_, icon_, link_} {
        // Each name given to add() is the value of "fake" that reaches the handler. The handlers
        // capture this and live in harness_, a member of the same Door.
        script_icon(harness_, icon_);
        harness_.add("window", [this](const json::Value& l) { return script_window(l); });
        harness_.add("instance", [this](const json::Value& l) { return script_instance(l); });
        harness_.add("caller", [this](const json::Value& l) {
            caller_.script(l);
            return qz::Result<void, std::string>();
        });
        harness_.add("dialog", [this](const json::Value& l) { return dialogs_.script(l); });
        harness_.add("scheme", [this](const json::Value& l) { return schemes_.script(l); });
        harness_.add("updater", [this](const json::Value& l) { return self_update_.script(l); });
        credentials_.attach(harness_);
        harness_.add("opener", [this](const json::Value& l) {
            script_failure(l, opener_.answers());
            return qz::Result<void, std::string>();
        });
    }

    int start() {
        RunOptions o;
        o.make_context = options_.make_context;
        // Logs go to stderr so that they do not mix with the protocol lines when the output is
        // stdout.
        o.log_sink = std::make_shared<spdlog::sinks::stderr_sink_mt>();
        o.default_server = options_.default_server;
        o.update_pubkey = options_.update_pubkey;
        o.p2p_bind = options_.p2p_bind;
        return qz::desktop::run(platform_, std::move(o));
    }

    // ---- Shell ----
    platform::Status build(const context::AppContext&, platform::ShellHooks hooks) override {
        // The hooks are stored first because setup is called from the stored copy, and later lines
        // use the same copy for commands and window events.
        hooks_ = std::move(hooks);
        if (hooks_.setup)
            if (auto s = hooks_.setup(); !s)
                return platform::failed("set-up failed: " + s.error());
        return platform::ok();
    }
    int run() override;
    // Prints the exit line, then sets the status under the queue mutex, where the loop reads it.
    // The loop leaves before taking another task, so tasks still queued are not run. A task may
    // call this, since the loop holds no lock while a task runs.
    void quit(int status) override {
        harness_.platform_line("exit", {{"status", std::to_string(status)}});
        std::lock_guard g(queue_->mutex);
        quit_ = status;
        queue_->cv.notify_all();
    }
    // Null while a script has set the window missing, and for a label other than the fake window's
    // own.
    platform::Window* window(std::string_view label) override {
        return !window_missing_ && label == window_.label() ? &window_ : nullptr;
    }
    void post(std::function<void()> task) override {
        std::lock_guard g(queue_->mutex);
        queue_->tasks.push_back(std::move(task));
        queue_->cv.notify_all();
    }

    // ---- From the link ----
    void answered_line(std::string_view line);
    void event_line(const std::string& line);
    Out& out() { return out_; }

private:
    // An await without a payload matches on the name alone.
    struct Await {
        std::string name;
        std::optional<json::Value> payload;
        Clock::time_point deadline;
    };
    struct Event {
        std::string name;
        json::Value payload;
    };

    void handle_line(const std::string& line);
    void open_call(std::uint64_t id);
    // The caller must hold book_, as answered_line() does.
    void answered(std::uint64_t id);
    void flush_syncs(); // under book_
    void expire_awaits(Clock::time_point now);
    std::optional<Clock::time_point> next_await_deadline();
    bool idle_after_eof();
    qz::Result<void, std::string> script_window(const json::Value& l);
    qz::Result<void, std::string> script_instance(const json::Value& l);
    void bad_line(std::string_view reason) { out_.line(wire::encode_bad_line(reason)); }

    std::istream& in_;
    // Members are built in declaration order: out_ before harness_, which writes to it, harness_
    // before the fakes that are handed it, and platform_ after the members it is built from.
    Out out_;
    Harness harness_;
    FakeWindow window_;
    FakeOpener opener_;
    FakeInstance instance_;
    FakeCaller caller_;
    FakeSchemes schemes_;
    FakeDialogs dialogs_;
    FakeCredentials credentials_;
    FakeNotifications notifications_;
    FakeTray tray_;
    FakeBadge badge_;
    FakeIdle idle_;
    FakeSelfUpdate self_update_;
    FakeClock clock_;
    platform::AppIcon icon_;
    DoorOptions options_;
    std::shared_ptr<Queue> queue_;
    std::shared_ptr<DoorLink> link_;
    platform::Platform platform_;
    platform::ShellHooks hooks_;
    bool window_missing_ = false;
    // Guarded by the queue's mutex, not by book_.
    std::optional<int> quit_;

    // Open calls and waiting syncs and awaits.
    std::mutex book_;
    // Calls and syncs draw from this one counter, so comparing two numbers tells which line came
    // first.
    std::uint64_t next_seq_ = 0;
    std::set<std::uint64_t> open_;                       // sequence numbers of open calls
    // An id may be used again while an earlier call with it is still open; answers then close the
    // oldest first.
    std::map<std::uint64_t, std::deque<std::uint64_t>> by_id_; // id → its open sequence numbers
    std::deque<std::pair<std::uint64_t, std::string>> syncs_;  // (seq, N as JSON)
    std::deque<Await> awaits_;
    std::deque<Event> events_;
};

// Sorts by the exact first bytes, so an answer or event must start with its "id" or "event" key
// and have no space before it. Other lines are printed without touching the books.
void DoorLink::send(std::string line) {
    if (line.starts_with("{\"event\":"))
        door_.event_line(line);
    else if (line.starts_with("{\"id\":"))
        door_.answered_line(line);
    else
        door_.out().line(line);
}

void DoorLink::send_raw(std::uint64_t id, std::vector<std::uint8_t> bytes) {
    door_.answered_line(wire::encode_bytes(id, bytes));
}

void Door::answered_line(std::string_view line) {
    // {"id":N,…}: N is digits up to the next comma.
    std::uint64_t id = 0;
    // Starts at 6, the length of {"id": before the number. For {"id":42, the digits give 4, then 4
    // * 10 + 2 = 42, and the comma ends the loop.
    for (std::size_t i = 6; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
        id = id * 10 + static_cast<std::uint64_t>(line[i] - '0');
    // One lock covers the print and the bookkeeping, so a sync released by this answer is printed
    // after it.
    std::lock_guard g(book_);
    out_.line(line);
    answered(id);
    flush_syncs();
}

void Door::event_line(const std::string& line) {
    auto doc = json::Document::parse(line);
    std::lock_guard g(book_);
    out_.line(line);
    // A line that does not parse is still printed, but it cannot satisfy an await.
    if (!doc)
        return;
    const auto* name = doc->find("event");
    const auto* payload = doc->find("payload");
    Event e{name && name->is_string() ? name->as_string() : std::string(),
            payload ? *payload : json::Value()};
    // The oldest matching await takes the event and the search stops there. The wake lets the loop
    // work out again whether it can finish after the end of input.
    for (auto it = awaits_.begin(); it != awaits_.end(); ++it) {
        if (it->name == e.name && (!it->payload || *it->payload == e.payload)) {
            out_.line("{\"awaited\":" + json_string(it->name) + "}");
            awaits_.erase(it);
            queue_->wake();
            return;
        }
    }
    // Kept for an await that is read later, so a script need not await before the event happens.
    events_.push_back(std::move(e));
}

void Door::open_call(std::uint64_t id) {
    std::lock_guard g(book_);
    const auto seq = next_seq_++;
    open_.insert(seq);
    by_id_[id].push_back(seq);
}

// An id with no open call is ignored. Emptied queues are removed from by_id_, so front() has an
// element whenever the id is found.
void Door::answered(std::uint64_t id) {
    const auto it = by_id_.find(id);
    if (it == by_id_.end())
        return;
    open_.erase(it->second.front());
    it->second.pop_front();
    if (it->second.empty())
        by_id_.erase(it);
}

void Door::flush_syncs() {
    // A sync is due once the lowest open number is above its own. With call 0, sync 1 and call 2,
    // the sync waits while 0 is open; when 0 is answered, 2 > 1 holds and it prints although call
    // 2 is still open. Syncs are queued in rising order, so checking the front is enough.
    while (!syncs_.empty() && (open_.empty() || *open_.begin() > syncs_.front().first)) {
        out_.line("{\"sync\":" + syncs_.front().second + "}");
        syncs_.pop_front();
    }
    // Needed even when no sync was printed, since the answer just booked may have been the last
    // thing the loop was waiting for after the end of input.
    queue_->wake();
}

void Door::expire_awaits(Clock::time_point now) {
    std::lock_guard g(book_);
    for (auto it = awaits_.begin(); it != awaits_.end();) {
        // A deadline equal to now counts as passed; otherwise the loop could wake exactly on time
        // and find nothing to do.
        if (it->deadline <= now) {
            out_.line("{\"awaited\":" + json_string(it->name) + ",\"err\":\"timeout\"}");
            it = awaits_.erase(it);
        } else {
            ++it;
        }
    }
}

std::optional<Clock::time_point> Door::next_await_deadline() {
    std::lock_guard g(book_);
    std::optional<Clock::time_point> d;
    // Timeouts differ from await to await, so the oldest one is not always the first to expire and
    // the whole list is searched.
    for (const auto& a : awaits_)
        if (!d || a.deadline < *d)
            d = a.deadline;
    return d;
}

bool Door::idle_after_eof() {
    std::lock_guard g(book_);
    // Events that were never awaited do not count and cannot delay the end.
    return open_.empty() && awaits_.empty() && syncs_.empty();
}

// Keys are tried in a fixed order: "fake", "sync", "await", and only then a call. A line with
// several of them is handled as the first one that matches, and an empty line is skipped silently.
void Door::handle_line(const std::string& line) {
    if (line.empty())
        return;
    auto doc = wire::parse_line(line);
    if (!doc)
        return bad_line(doc.error());
    const auto& root = doc->root();
    if (!root.is_object())
        return bad_line("not an object");
    if (root.find("fake")) {
        // Runs without book_, because a script can reach the program through its hooks and
        // whatever that sends over the link locks book_.
        if (auto s = harness_.script(root); !s)
            bad_line(s.error());
        return;
    }
    if (const auto* n = root.find("sync")) {
        std::string text;
        json::write_value(text, *n);
        std::lock_guard g(book_);
        // The value may be of any JSON kind and is echoed back. Flushing at once answers a sync
        // that has no open call before it.
        syncs_.emplace_back(next_seq_++, std::move(text));
        flush_syncs();
        return;
    }
    if (const auto* a = root.find("await")) {
        if (!a->is_string())
            return bad_line("await must name an event");
        const auto* t = root.find("timeout_ms");
        // A timeout that is absent or not an unsigned integer becomes 5000 ms.
        const auto ms = t && t->kind() == json::Value::Kind::u64 ? t->as_u64() : 5000;
        const auto* p = root.find("payload");
        std::lock_guard g(book_);
        // Earlier events are searched first, oldest to newest. book_ stays locked until the await
        // is stored, so no event can arrive unnoticed between the search and the push.
        for (auto it = events_.begin(); it != events_.end(); ++it) {
            if (it->name == a->as_string() && (!p || *p == it->payload)) {
                events_.erase(it);
                out_.line("{\"awaited\":" + json_string(a->as_string()) + "}");
                return;
            }
        }
        // No wake is needed: this runs on the loop's thread, which works out the next deadline
        // again before it sleeps.
        awaits_.push_back({a->as_string(), p ? std::optional<json::Value>(*p) : std::nullopt,
                           Clock::now() + std::chrono::milliseconds(ms)});
        return;
    }
    const auto decoded = wire::decode_call(*doc);
    if (const auto* bad = std::get_if<wire::BadLine>(&decoded))
        return bad_line(bad->reason);
    // A call that failed to decode but has an id is opened and passed on like a good one; only a
    // line without a usable id ends as a bad line.
    const auto id = std::holds_alternative<wire::CallError>(decoded)
                        ? std::get<wire::CallError>(decoded).id
                        : std::get<wire::CallLine>(decoded).id;
    // Must come before the hook. An answer can arrive while the hook is still running, and
    // answered() ignores an id that is not open; the call would then be booked afterwards and hold
    // back later syncs.
    open_call(id);
    if (hooks_.command)
        hooks_.command(line, caller_.current());
}

// Handles one request per line, in the order failure, missing, state, event; keys that belong to a
// later branch are ignored.
qz::Result<void, std::string> Door::script_window(const json::Value& l) {
    if (script_failure(l, window_.answers()))
        return {};
    if (const auto* m = l.find("missing"); m && m->kind() == json::Value::Kind::boolean) {
        window_missing_ = m->as_bool();
        return {};
    }
    // Gives nothing for an absent or non-boolean key, which set_state() takes as "leave
    // unchanged".
    const auto flag = [&l](std::string_view key) -> std::optional<bool> {
        const auto* v = l.find(key);
        return v && v->kind() == json::Value::Kind::boolean ? std::optional<bool>(v->as_bool())
                                                            : std::nullopt;
    };
    if (l.find("visible") || l.find("focused")) {
        window_.set_state(flag("visible"), flag("focused"));
        return {};
    }
    const auto* e = l.find("event");
    if (!e || !e->is_string())
        return qz::unexpected(std::string("window needs an event"));
    using Kind = platform::WindowEvent::Kind;
    static const std::map<std::string, Kind, std::less<>> kKinds = {
        {"close", Kind::close_requested}, {"drag_enter", Kind::drag_enter},
        {"drag_over", Kind::drag_over},   {"drag_leave", Kind::drag_leave},
        {"drop", Kind::drop}};
    const auto k = kKinds.find(e->as_string());
    if (k == kKinds.end())
        return qz::unexpected("unknown window event " + e->as_string());
    platform::WindowEvent ev{k->second, {}};
    if (const auto* paths = l.find("paths"); paths && paths->is_array())
        for (const auto& p : paths->as_array())
            if (p.is_string())
                ev.paths.emplace_back(p.as_string());
    // While the window is missing the event is dropped, yet the line still counts as accepted.
    if (hooks_.window_event && window(window_.label()))
        hooks_.window_event(window_, ev);
    return {};
}

qz::Result<void, std::string> Door::script_instance(const json::Value& l) {
    const auto* e = l.find("event");
    if (!e || !e->is_string() || e->as_string() != "second_start")
        return qz::unexpected(std::string("instance knows the event second_start"));
    std::vector<std::string> args;
    // Entries that are not strings are left out, so ["a",1,"b"] hands over two arguments.
    if (const auto* a = l.find("args"); a && a->is_array())
        for (const auto& x : a->as_array())
            if (x.is_string())
                args.push_back(x.as_string());
    const auto* cwd = l.find("cwd");
    instance_.second_start(std::move(args), cwd && cwd->is_string() ? cwd->as_string() : std::string());
    return {};
}

int Door::run() {
    // The reader posts lines while calls run; it holds only the shared queue.
    std::thread([q = queue_, &in = in_, this] {
        std::string line;
        while (std::getline(in, line)) {
            std::lock_guard g(q->mutex);
            q->tasks.push_back([this, line] { handle_line(line); });
            q->cv.notify_all();
        }
        std::lock_guard g(q->mutex);
        // Set after the last line is queued, and the loop empties the queue before it considers
        // stopping, so lines read before the end are still handled unless quit() comes first.
        q->eof = true;
        q->dirty = true;
        q->cv.notify_all();
    }).detach();

    std::optional<Clock::time_point> eof_deadline;
    std::unique_lock lk(queue_->mutex);
    while (!quit_) {
        // Fixed once, when the loop first sees the end of input; later rounds do not extend it.
        if (queue_->eof && !eof_deadline)
            eof_deadline = Clock::now() + options_.deadline;
        if (!queue_->tasks.empty()) {
            auto task = std::move(queue_->tasks.front());
            queue_->tasks.pop_front();
            // Unlocked while the task runs, because tasks may call post(), quit() or wake(), which
            // lock this mutex.
            lk.unlock();
            task();
            lk.lock();
            continue;
        }
        // Cleared before the checks below, which run unlocked. A change made meanwhile sets it
        // again and sends the loop round once more; without this the notification would be lost
        // and the loop could sleep through it.
        queue_->dirty = false;
        lk.unlock();
        const auto now = Clock::now();
        expire_awaits(now);
        const bool done = eof_deadline && (idle_after_eof() || now >= *eof_deadline);
        auto wake = next_await_deadline();
        lk.lock();
        if (done)
            break;
        if (!queue_->tasks.empty() || quit_ || queue_->dirty)
            continue;
        // Sleeps until the nearer of the next await and the final deadline, or until notified if
        // there is neither. An early wake-up is harmless, since each round checks everything
        // again.
        if (eof_deadline && (!wake || *eof_deadline < *wake))
            wake = eof_deadline;
        if (wake)
            queue_->cv.wait_until(lk, *wake);
        else
            queue_->cv.wait(lk);
    }
    // Leaving through the break, without a quit(), gives 0.
    return quit_.value_or(0);
}

} // namespace

int run_door(std::istream& in, std::ostream& out, DoorOptions options) {
    Door door(in, out, std::move(options));
    return door.start();
}

} // namespace qz::desktop::door

#pragma once
// Headless doors (`qz-probe desktop`) as child processes for the benchmarks that need real
// clients on the dev server: lines go to a door's stdin, every stdout line is kept with the time
// it arrived and can be waited for, its log goes to a file in its home. Around it: the fields of
// its JSON lines, a signed-in door with its own home, and the fixture a program builds once.
// Needs QZ_SOURCE_DIR (the source tree, for the dev server) and QZ_BENCH_PROBE (the qz-probe
// program) defined by the target.

#include "qz/protocol/json/value.hpp"
#include "support/devserver.hpp"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace qz::bench {

using Json = protocol::json::Value;

// ---- Fields of a door's JSON lines ----------------------------------------------------------

// The member at `path` (keys from the outside in), or null.
inline const Json* at(const Json& v, std::initializer_list<std::string_view> path) {
    const Json* cur = &v;
    for (auto key : path)
        if (!(cur = cur->find(key)))
            return nullptr;
    return cur;
}

// The string at `path`, or empty.
inline std::string text_at(const Json& v, std::initializer_list<std::string_view> path) {
    const auto* found = at(v, path);
    return found && found->is_string() ? found->as_string() : std::string();
}

inline std::string to_json(const Json& v) {
    std::string out;
    protocol::json::write_value(out, v);
    return out;
}

// Whether a line is the door's event `name` whose payload has `key` equal to `value`.
inline bool is_event(const Json& v, std::string_view name, std::string_view key,
                     std::string_view value) {
    return text_at(v, {"event"}) == name && text_at(v, {"payload", key}) == value;
}

// ---- Child processes ------------------------------------------------------------------------

struct Child {
    pid_t pid = -1;
    int out = -1; // its stdout
    int in = -1;  // its stdin, when asked for
};

// Starts `args` (the program looked up on PATH) with stdout, and stdin when asked, on pipes and
// stderr into `err`.
inline Child spawn(std::vector<std::string> args, bool with_stdin = false,
                   const std::string& err = "/dev/null") {
    int out[2];
    int in[2] = {-1, -1};
    if (pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("no pipe");
    if (with_stdin && pipe2(in, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        throw std::runtime_error("no pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    if (with_stdin)
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    Child c;
    const int failed = posix_spawnp(&c.pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (with_stdin)
        ::close(in[0]);
    if (failed != 0) {
        ::close(out[0]);
        if (with_stdin)
            ::close(in[1]);
        throw std::runtime_error("cannot start " + args[0] + ": " + std::strerror(failed));
    }
    c.out = out[0];
    c.in = in[1];
    return c;
}

// Everything the child writes until it closes its stdout, then its exit.
inline std::string finish(Child& c) {
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = ::read(c.out, buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<std::size_t>(n));
    ::close(c.out);
    int status = 0;
    waitpid(c.pid, &status, 0);
    return text;
}

// The child's next line on stdout within `deadline`, or nothing.
inline std::optional<std::string> read_line_within(Child& c, std::chrono::milliseconds deadline) {
    std::string line;
    const auto until = std::chrono::steady_clock::now() + deadline;
    for (char ch = 0;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        pollfd p{c.out, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0 ||
            ::read(c.out, &ch, 1) != 1)
            return std::nullopt;
        if (ch == '\n')
            return line;
        line += ch;
    }
}

// Like `finish`, for at most `deadline`: a child still writing then is killed, and nothing is
// returned.
inline std::optional<std::string> finish_within(Child& c, std::chrono::milliseconds deadline) {
    std::string text;
    char buf[4096];
    const auto until = std::chrono::steady_clock::now() + deadline;
    bool ended = false;
    while (!ended) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{c.out, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000))) <= 0)
            continue;
        const auto n = ::read(c.out, buf, sizeof buf);
        if (n <= 0)
            ended = true;
        else
            text.append(buf, static_cast<std::size_t>(n));
    }
    if (!ended)
        kill(c.pid, SIGKILL);
    ::close(c.out);
    int status = 0;
    waitpid(c.pid, &status, 0);
    if (!ended)
        return std::nullopt;
    return text;
}

// ---- One door -------------------------------------------------------------------------------

class Door {
public:
    Door(const std::string& probe, const std::filesystem::path& home, const std::string& server,
         std::vector<std::string> extra = {}) {
        std::vector<std::string> args{
            probe,  "desktop",       "--home", home.string(), "--default-server",
            server, "--deadline-ms", "20000"};
        args.insert(args.end(), extra.begin(), extra.end());
        child_ = spawn(std::move(args), true, (home / "door.log").string());
        reader_ = std::thread([this] { read_lines(); });
    }

    ~Door() {
        ::close(child_.in);
        // The door ends at the end of its input; one that does not is stopped.
        int status = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (waitpid(child_.pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > until) {
                kill(child_.pid, SIGKILL);
                waitpid(child_.pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        reader_.join();
        ::close(child_.out);
    }
    Door(const Door&) = delete;
    Door& operator=(const Door&) = delete;

    pid_t pid() const { return child_.pid; }

    void send(std::string line) {
        line += '\n';
        for (std::size_t done = 0; done < line.size();) {
            const auto n = ::write(child_.in, line.data() + done, line.size() - done);
            if (n <= 0)
                throw std::runtime_error("the door does not take input");
            done += static_cast<std::size_t>(n);
        }
    }

    // How many lines have arrived: a start for `wait` that skips them.
    std::size_t mark() {
        std::lock_guard lock(mu_);
        return lines_.size();
    }

    // The first line from `start` on that contains `hint` and, parsed, satisfies `pred`;
    // throws when none arrives in time. The time it arrived goes to `arrived`.
    Json wait(std::string_view hint, const std::function<bool(const Json&)>& pred,
              std::string_view what, std::chrono::milliseconds timeout = std::chrono::seconds(20),
              std::size_t start = 0, std::chrono::steady_clock::time_point* arrived = nullptr) {
        const auto until = std::chrono::steady_clock::now() + timeout;
        std::unique_lock lock(mu_);
        for (std::size_t i = start;;) {
            for (; i < lines_.size(); ++i) {
                if (lines_[i].find(hint) == std::string::npos)
                    continue;
                auto doc = protocol::json::Document::parse(lines_[i]);
                if (doc && pred(doc->root())) {
                    if (arrived)
                        *arrived = times_[i];
                    return std::move(*doc).release();
                }
            }
            if (ended_ ||
                (cv_.wait_until(lock, until) == std::cv_status::timeout && i == lines_.size()))
                throw std::runtime_error("no " + std::string(what) + " from the door" +
                                         (lines_.empty()
                                              ? std::string()
                                              : "; last line: " + lines_.back().substr(0, 300)));
        }
    }

    // One command; its answer line ({"id":N,"ok":…} or {"id":N,"err":…}).
    Json call(std::string_view invoke, std::string_view args_json,
              std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        const auto id = ++next_id_;
        const auto start = mark();
        send("{\"id\":" + std::to_string(id) + ",\"invoke\":\"" + std::string(invoke) +
             "\",\"args\":" + std::string(args_json) + "}");
        return wait(
            "\"id\":" + std::to_string(id),
            [id](const Json& v) {
                const auto* n = v.find("id");
                return n && n->kind() == Json::Kind::u64 && n->as_u64() == id;
            },
            "answer to " + std::string(invoke), timeout, start);
    }

    // The "ok" of one command's answer; throws when it answered an error.
    Json call_ok(std::string_view invoke, std::string_view args_json,
                 std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        auto answer = call(invoke, args_json, timeout);
        const auto* ok = answer.find("ok");
        if (!ok)
            throw std::runtime_error(std::string(invoke) + " failed: " + to_json(answer));
        return *ok;
    }

    // Waits from `start` on for the end of transfer `id`: its "completed" event; throws on a
    // "failed" or "cancelled" one.
    Json wait_transfer_end(const std::string& id, std::chrono::milliseconds timeout,
                           std::size_t start = 0) {
        auto end = wait(
            "transfer://event",
            [&](const Json& v) {
                const auto kind = text_at(v, {"payload", "kind"});
                return is_event(v, "transfer://event", "id", id) &&
                       (kind == "completed" || kind == "failed" || kind == "cancelled");
            },
            "end of transfer " + id, timeout, start);
        if (text_at(end, {"payload", "kind"}) != "completed")
            throw std::runtime_error("the transfer ended: " + to_json(end));
        return end;
    }

    // Drops the lines kept so far (they may be many after a long transfer).
    void forget() {
        std::lock_guard lock(mu_);
        lines_.clear();
        times_.clear();
    }

private:
    void read_lines() {
        std::string pending;
        char buf[65536];
        for (;;) {
            const auto n = ::read(child_.out, buf, sizeof buf);
            if (n <= 0)
                break;
            pending.append(buf, static_cast<std::size_t>(n));
            std::size_t from = 0;
            const auto now = std::chrono::steady_clock::now();
            std::lock_guard lock(mu_);
            for (auto nl = pending.find('\n'); nl != std::string::npos;
                 nl = pending.find('\n', from)) {
                lines_.push_back(pending.substr(from, nl - from));
                times_.push_back(now);
                from = nl + 1;
            }
            pending.erase(0, from);
            cv_.notify_all();
        }
        std::lock_guard lock(mu_);
        ended_ = true;
        cv_.notify_all();
    }

    Child child_;
    std::uint64_t next_id_ = 0;
    std::thread reader_;
    std::mutex mu_;
    std::condition_variable cv_;
    std::vector<std::string> lines_;
    std::vector<std::chrono::steady_clock::time_point> times_; // when each line arrived
    bool ended_ = false;
};

// ---- Set-up on the dev server ---------------------------------------------------------------

// A dev server for the doors, found in this source tree wherever the program runs from.
inline std::unique_ptr<client::test::DevServer> start_dev_server() {
    if (std::getenv("QZ_SOURCE_DIR") == nullptr)
        setenv("QZ_SOURCE_DIR", QZ_SOURCE_DIR, 1);
    return client::test::DevServer::start();
}

// A folder removed with everything in it when the object goes.
struct TempDir {
    std::filesystem::path path;
    explicit TempDir(std::filesystem::path p) : path(std::move(p)) {
        std::filesystem::create_directories(path);
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
};

// One signed-in door on a home of its own (trusting the dev server), with its ready event.
struct Peer {
    std::filesystem::path home;
    std::unique_ptr<Door> door;
    std::string user;
    Json ready;

    Peer(const client::test::DevServer& server, std::filesystem::path home_dir,
         const std::string& login, const std::string& password,
         std::vector<std::string> door_args = {})
        : home(std::move(home_dir)) {
        namespace fs = std::filesystem;
        fs::create_directories(home / "files");
        fs::create_directory_symlink(fs::path(server.home()) / ".qz-dev", home / ".qz-dev");
        door =
            std::make_unique<Door>(QZ_BENCH_PROBE, home, server.base_url(), std::move(door_args));
        const auto signed_in =
            door->call("login", R"({"serverUrl":")" + server.base_url() + R"(/","login":")" +
                                    login + R"(","password":")" + password +
                                    R"(","autoLogin":true,"visibility":{"__channel":1}})");
        user = text_at(signed_in, {"ok", "me", "user", "id"});
        if (user.empty())
            throw std::runtime_error("sign-in failed: " + to_json(signed_in));
        ready = door->wait(
            "\"ready\"", [](const Json& v) { return is_event(v, "gateway://event", "t", "ready"); },
            "ready event", std::chrono::seconds(30));
    }

    // The first channel of `kind` ("text", "dm") in the ready event; throws without one.
    std::string channel(std::string_view kind) const {
        if (const auto* channels = at(ready, {"payload", "d", "channels"});
            channels && channels->is_array())
            for (const auto& c : channels->as_array())
                if (text_at(c, {"kind"}) == kind)
                    return text_at(c, {"id"});
        throw std::runtime_error("no " + std::string(kind) + " channel in the ready event");
    }

    // The token of `file` picked through the scripted file dialog.
    std::string pick(const std::filesystem::path& file,
                     std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        door->send(R"({"fake":"dialog","pick":[)" + to_json(Json(file.string())) + "]}");
        const auto picked = door->call("pick_files", "{}", timeout);
        const auto* first = at(picked, {"ok"});
        if (!first || !first->is_array() || first->as_array().empty())
            throw std::runtime_error("pick_files: " + to_json(picked));
        return text_at(first->as_array().front(), {"token"});
    }

    // Picks `file` and offers it peer to peer in `channel_id`; the offer's record, as the
    // receiving commands take it.
    Json offer(const std::filesystem::path& file, const std::string& channel_id,
               std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        const auto token = pick(file, timeout);
        const auto sent = door->call("send_files",
                                     R"({"channelId":")" + channel_id + R"(","tokens":[")" + token +
                                         R"("],"mode":"p2p","content":""})",
                                     timeout);
        const auto* files = at(sent, {"ok", "p2p_files"});
        if (!files || !files->is_array() || files->as_array().size() != 1)
            throw std::runtime_error("send_files: " + to_json(sent));
        return files->as_array().front();
    }
};

// The fixture a program builds once, for every case that needs it, or none: the case is then
// skipped with the reason (a failed start after `label`), and so is every later one.
template <class Fixture> Fixture* shared_fixture(benchmark::State& state, std::string_view label) {
    static std::string failed;
    static std::unique_ptr<Fixture> fixture = [&]() -> std::unique_ptr<Fixture> {
        if (!client::test::DevServer::available()) {
            failed = "node is not available";
            return nullptr;
        }
        try {
            return std::make_unique<Fixture>();
        } catch (const std::exception& e) {
            failed = std::string(label) + e.what();
            return nullptr;
        }
    }();
    if (!fixture)
        state.SkipWithError(failed.c_str());
    return fixture.get();
}

} // namespace qz::bench

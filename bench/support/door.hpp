#pragma once
// One headless door (`qz-probe desktop`) as a child process for the benchmarks that need two
// real clients: lines go to its stdin, every stdout line is kept and can be waited for, its log
// goes to a file in its home. Also the memory figures of a child from /proc.

#include "qz/protocol/json/value.hpp"

#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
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

// A field of /proc/<pid>/status in KiB ("VmHWM", "VmRSS"), or -1.
inline long proc_status_kib(pid_t pid, std::string_view field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':')
            return std::stol(line.substr(field.size() + 1));
    return -1;
}

// Starts the peak resident set of `pid` afresh at its current size; false where the kernel
// does not allow it.
inline bool reset_peak_rss(pid_t pid) {
    std::ofstream out("/proc/" + std::to_string(pid) + "/clear_refs");
    out << "5";
    out.flush();
    return static_cast<bool>(out);
}

class Door {
public:
    using Json = protocol::json::Value;

    Door(const std::string& probe, const std::filesystem::path& home, const std::string& server,
         std::vector<std::string> extra = {}) {
        std::vector<std::string> args{
            probe,  "desktop",       "--home", home.string(), "--default-server",
            server, "--deadline-ms", "20000"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);

        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
            throw std::runtime_error("no pipe for the door");
        const std::string log = (home / "door.log").string();
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_addopen(&fa, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int spawned = posix_spawn(&pid_, probe.c_str(), &fa, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        ::close(in[0]);
        ::close(out[1]);
        if (spawned != 0) {
            ::close(in[1]);
            ::close(out[0]);
            throw std::runtime_error("cannot start " + probe);
        }
        to_ = in[1];
        reader_ = std::thread([this, fd = out[0]] { read_lines(fd); });
    }

    ~Door() {
        if (to_ >= 0)
            ::close(to_);
        // The door ends at the end of its input; one that does not is stopped.
        int status = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > until) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        reader_.join();
    }
    Door(const Door&) = delete;
    Door& operator=(const Door&) = delete;

    pid_t pid() const { return pid_; }

    void send(std::string line) {
        line += '\n';
        for (std::size_t done = 0; done < line.size();) {
            const auto n = ::write(to_, line.data() + done, line.size() - done);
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

    // Drops the lines kept so far (they may be many after a long transfer).
    void forget() {
        std::lock_guard lock(mu_);
        lines_.clear();
        times_.clear();
    }

private:
    void read_lines(int fd) {
        std::string pending;
        char buf[65536];
        for (;;) {
            const auto n = ::read(fd, buf, sizeof buf);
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
        ::close(fd);
        std::lock_guard lock(mu_);
        ended_ = true;
        cv_.notify_all();
    }

    pid_t pid_ = -1;
    int to_ = -1;
    std::uint64_t next_id_ = 0;
    std::thread reader_;
    std::mutex mu_;
    std::condition_variable cv_;
    std::vector<std::string> lines_;
    std::vector<std::chrono::steady_clock::time_point> times_; // when each line arrived
    bool ended_ = false;
};

} // namespace qz::bench

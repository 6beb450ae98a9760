#pragma once
// The door's harness of scripted fakes. Each fake registers under its name ("window",
// "caller", …) and is scripted by {"fake":name,…} lines; calls a user would see print
// {"platform":call,…} lines. Output lines are whole, compact and flushed, one writer at a time.

#include "platform/common.hpp"
#include "qz/protocol/json/value.hpp"

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qz::desktop::door {

// Whole lines to one stream, from any thread.
class Out {
public:
    explicit Out(std::ostream& os) : os_(os) {}
    void line(std::string_view text);

private:
    std::mutex mutex_;
    std::ostream& os_;
};

// A JSON member of a platform line: the key and the value as JSON text.
using Field = std::pair<std::string_view, std::string>;
// A string as JSON text.
std::string json_string(std::string_view s);

class Harness {
public:
    // Takes the whole {"fake":…} object; the error is the reason of the door's bad line.
    using Script = std::function<qz::Result<void, std::string>(const protocol::json::Value& line)>;

    explicit Harness(Out& out) : out_(out) {}

    void add(std::string name, Script script);
    qz::Result<void, std::string> script(const protocol::json::Value& line);

    // {"platform":call,<fields>}
    void platform_line(std::string_view call, std::initializer_list<Field> fields = {});
    // Any other whole line a fake prints (a dump of its state).
    void line(std::string_view text) { out_.line(text); }

private:
    Out& out_;
    std::mutex mutex_;
    std::map<std::string, Script, std::less<>> scripts_;
};

// Scripted answers of one fake: first in, first out; a "fail" text fails the next call
// instead. Thread-safe.
template <class T> class Answers {
public:
    void push(T v) {
        std::lock_guard g(mutex_);
        queue_.push_back(std::move(v));
    }
    void fail_next(std::optional<std::string> text) {
        std::lock_guard g(mutex_);
        fail_ = std::move(text);
    }
    // The pending failure, consumed.
    std::optional<std::string> take_failure() {
        std::lock_guard g(mutex_);
        return std::exchange(fail_, std::nullopt);
    }
    std::optional<T> pop() {
        std::lock_guard g(mutex_);
        if (queue_.empty())
            return std::nullopt;
        T v = std::move(queue_.front());
        queue_.pop_front();
        return v;
    }

private:
    std::mutex mutex_;
    std::deque<T> queue_;
    std::optional<std::string> fail_;
};

// Reads the common "fail" member of a script line into `answers` (text sets, null clears);
// false when the line has none.
template <class T> bool script_failure(const protocol::json::Value& line, Answers<T>& answers) {
    const auto* f = line.find("fail");
    if (!f)
        return false;
    answers.fail_next(f->is_string() ? std::optional<std::string>(f->as_string()) : std::nullopt);
    return true;
}

} // namespace qz::desktop::door

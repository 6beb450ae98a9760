/*
 * Writes output lines whole and passes each scripted line to the fake it names.
 */
#include "door/harness.hpp"

#include "qz/protocol/json/writer.hpp"

namespace qz::desktop::door {

// The lock keeps lines from different threads from mixing, and the flush lets a waiting reader see
// each line at once.
void Out::line(std::string_view text) {
    std::lock_guard g(mutex_);
    os_.write(text.data(), static_cast<std::streamsize>(text.size()));
    os_.put('\n');
    os_.flush();
}

std::string json_string(std::string_view s) {
    std::string out;
    protocol::json::write_string(out, s);
    return out;
}

void Harness::add(std::string name, Script script) {
    std::lock_guard g(mutex_);
    scripts_[std::move(name)] = std::move(script);
}

qz::Result<void, std::string> Harness::script(const protocol::json::Value& line) {
    const auto* name = line.find("fake");
    if (!name || !name->is_string())
        return qz::unexpected(std::string("fake must name a fake"));
    Script s;
    {
        std::lock_guard g(mutex_);
        const auto it = scripts_.find(name->as_string());
        if (it == scripts_.end())
            return qz::unexpected("unknown fake " + name->as_string());
        // Copied so that the script runs with the lock released and may itself call add().
        s = it->second;
    }
    return s(line);
}

void Harness::platform_line(std::string_view call, std::initializer_list<Field> fields) {
    std::string out = "{\"platform\":" + json_string(call);
    for (const auto& [k, v] : fields) {
        out += ',';
        out += json_string(k);
        out += ':';
        // Values go in as they are, so the caller must pass valid JSON: status 0 gives
        // {"platform":"exit","status":0}.
        out += v;
    }
    out += '}';
    out_.line(out);
}

} // namespace qz::desktop::door

/*
 * Carries out the scripted behaviour of the window, opener, dialogs, schemes and caller. Script
 * lines store answers or state in advance, and later platform calls consume them and print what a
 * user would have seen. Window and opener calls take a queued failure first, dialogs print first
 * and then answer, and a scheme script runs a registered handler and prints a digest of its
 * response.
 */
#include "door/fakes.hpp"
#include "context/policy.hpp"

#include <openssl/evp.h>

namespace qz::desktop::door {

// A scripted failure is used up by one request, which then changes no state and prints nothing.
// Otherwise the state changes before the line is printed, so a reader of the line sees a finished
// request.
platform::Status FakeWindow::request(std::string_view what, const std::function<void()>& effect) {
    if (auto f = answers_.take_failure())
        return platform::failed(std::move(*f));
    effect();
    harness_.platform_line("window_" + std::string(what), {{"label", json_string(label_)}});
    return platform::ok();
}

// The three opener calls share one store of failures, so a scripted failure hits whichever of them
// comes next.
platform::Status FakeOpener::open_url(std::string_view url) {
    if (auto f = answers_.take_failure())
        return platform::failed(std::move(*f));
    harness_.platform_line("open_url", {{"url", json_string(url)}});
    return platform::ok();
}

platform::Status FakeOpener::open_path(const std::filesystem::path& path) {
    if (auto f = answers_.take_failure())
        return platform::failed(std::move(*f));
    harness_.platform_line("open_path", {{"path", json_string(path.string())}});
    return platform::ok();
}

platform::Status FakeOpener::reveal(const std::filesystem::path& path) {
    if (auto f = answers_.take_failure())
        return platform::failed(std::move(*f));
    harness_.platform_line("reveal", {{"path", json_string(path.string())}});
    return platform::ok();
}

// Calls back before it returns, on the caller's own thread, so the caller must not hold a lock
// that its callbacks need.
void FakeDialogs::save_file(std::string_view window, std::string title, std::string default_name,
                            std::vector<platform::FileFilter> filters, Saved done,
                            std::function<void(std::string)> failed) {
    std::string list = "[";
    for (const auto& f : filters) {
        std::string extensions = "[";
        // A size above 1 means something already follows the opening bracket, so a comma is due. A
        // filter Text with txt and md gives [{"name":"Text","extensions":["txt","md"]}].
        for (const auto& e : f.extensions)
            extensions += (extensions.size() > 1 ? "," : "") + json_string(e);
        list += (list.size() > 1 ? "," : "") + std::string("{\"name\":") + json_string(f.name) +
                ",\"extensions\":" + extensions + "]}";
    }
    list += "]";
    harness_.platform_line("dialog_save", {{"title", json_string(title)},
                                           {"default_name", json_string(default_name)},
                                           {"filters", list},
                                           {"parent", window.empty() ? "null" : json_string(window)}});
    const auto answer = saves_.pop().value_or("cancel");
    if (answer == "cancel")
        done(std::nullopt);
    else if (answer == "none")
        failed("no answer");
    else
        done(std::filesystem::path(answer));
}

void FakeDialogs::pick_files(std::string_view window, std::string title, bool multiple, Picked done) {
    harness_.platform_line("dialog_pick", {{"title", json_string(title)},
                                           {"multiple", multiple ? "true" : "false"},
                                           {"parent", window.empty() ? "null" : json_string(window)}});
    // With nothing scripted the dialog counts as cancelled.
    auto pick = picks_.pop().value_or(Pick{{}, "cancel"});
    if (pick.outcome == "none")
        return; // the callback is dropped unanswered
    if (pick.outcome == "cancel")
        done(std::nullopt);
    else
        done(std::move(pick.entries));
}

qz::Result<void, std::string> FakeDialogs::script(const protocol::json::Value& line) {
    // "pick" is looked at first, so a line with both keys queues only the pick.
    if (const auto* pick = line.find("pick")) {
        if (pick->is_string() && (pick->as_string() == "cancel" || pick->as_string() == "none")) {
            picks_.push(Pick{{}, pick->as_string()});
            return {};
        }
        if (pick->kind() != protocol::json::Value::Kind::array)
            return qz::unexpected(std::string("dialog pick needs entries, \"cancel\" or \"none\""));
        // Collected in full before it is queued, so one bad entry rejects the line and leaves no
        // partial answer behind.
        Pick p;
        for (const auto& e : pick->as_array()) {
            if (!e.is_string())
                return qz::unexpected(std::string("dialog pick entries are strings"));
            p.entries.push_back(e.as_string());
        }
        picks_.push(std::move(p));
        return {};
    }
    const auto* save = line.find("save");
    if (!save || !save->is_string())
        return qz::unexpected(std::string("dialog needs a save or pick answer"));
    saves_.push(save->as_string());
    return {};
}

namespace {

std::string sha256_hex(const std::vector<std::uint8_t>& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &n, EVP_sha256(), nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < n; ++i) {
        // High half first: byte 0xAF gives 10 and 15, written "af". The 32 bytes of a SHA-256
        // digest become 64 characters.
        out.push_back(kHex[digest[i] >> 4]);
        out.push_back(kHex[digest[i] & 15]);
    }
    return out;
}

} // namespace

qz::Result<void, std::string> FakeSchemes::script(const protocol::json::Value& line) {
    const auto* fetch = line.find("fetch");
    if (!fetch || !fetch->is_string())
        return qz::unexpected(std::string("scheme needs a fetch address"));
    const std::string url = fetch->as_string();
    // scheme "://" host path: the engine hands the handler the path, without query or fragment.
    const auto colon = url.find("://");
    if (colon == std::string::npos)
        return qz::unexpected(std::string("fetch needs scheme://host/path"));
    auto it = handlers_.find(url.substr(0, colon));
    if (it == handlers_.end())
        return qz::unexpected("no handler for " + url.substr(0, colon));
    const auto slash = url.find('/', colon + 3);
    std::string path = slash == std::string::npos ? "/" : url.substr(slash);
    if (const auto end = path.find_first_of("?#"); end != std::string::npos)
        path.resize(end);
    platform::SchemeRequest request{"GET", std::move(path), {}};
    // The address is copied into the callback because the handler may answer after script() has
    // returned. A fetch is not booked as an open call, so a sync does not wait for its "fetched"
    // line.
    it->second(std::move(request), [this, url](platform::SchemeResponse r) {
        std::string headers = "[";
        for (const auto& [k, v] : r.headers)
            headers += (headers.size() > 1 ? ",[" : "[") + json_string(k) + "," + json_string(v) + "]";
        headers += "]";
        harness_.line("{\"fetched\":" + json_string(url) + ",\"status\":" + std::to_string(r.status) +
                      ",\"headers\":" + headers + ",\"length\":" + std::to_string(r.body.size()) +
                      ",\"sha256\":" + json_string(sha256_hex(r.body)) + "}");
    });
    return {};
}

// main_frame and token_ok are plain flags here, which a script can flip to make calls appear to
// come from elsewhere.
FakeCaller::FakeCaller() {
    caller_.origin = std::string(context::kAppOrigin);
    caller_.window_label = "main";
    caller_.main_frame = true;
    caller_.token_ok = true;
}

// Returns a copy, so a later script line does not alter a caller already handed out.
platform::Caller FakeCaller::current() const {
    std::lock_guard g(mutex_);
    return caller_;
}

// A value of the wrong type is ignored just like an absent key. {"fake":"caller","token":false}
// changes token_ok and leaves the other three fields alone.
void FakeCaller::script(const protocol::json::Value& line) {
    std::lock_guard g(mutex_);
    if (const auto* v = line.find("origin"); v && v->is_string())
        caller_.origin = v->as_string();
    if (const auto* v = line.find("label"); v && v->is_string())
        caller_.window_label = v->as_string();
    if (const auto* v = line.find("main_frame"); v && v->kind() == protocol::json::Value::Kind::boolean)
        caller_.main_frame = v->as_bool();
    if (const auto* v = line.find("token"); v && v->kind() == protocol::json::Value::Kind::boolean)
        caller_.token_ok = v->as_bool();
}

} // namespace qz::desktop::door

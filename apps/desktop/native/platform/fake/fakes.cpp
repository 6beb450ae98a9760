#include "platform/fake/fakes.hpp"
#include "context/policy.hpp"

namespace qz::desktop::fake {

platform::Status FakeWindow::request(std::string_view what, const std::function<void()>& effect) {
    if (auto f = answers_.take_failure())
        return platform::failed(std::move(*f));
    effect();
    harness_.platform_line("window_" + std::string(what), {{"label", json_string(label_)}});
    return platform::ok();
}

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

void FakeDialogs::save_file(std::string_view window, std::string title, std::string default_name,
                            std::vector<platform::FileFilter> filters, Saved done,
                            std::function<void(std::string)> failed) {
    std::string list = "[";
    for (const auto& f : filters) {
        std::string extensions = "[";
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

qz::Result<void, std::string> FakeDialogs::script(const protocol::json::Value& line) {
    const auto* save = line.find("save");
    if (!save || !save->is_string())
        return qz::unexpected(std::string("dialog needs a save answer"));
    saves_.push(save->as_string());
    return {};
}

FakeCaller::FakeCaller() {
    caller_.origin = std::string(context::kAppOrigin);
    caller_.window_label = "main";
    caller_.main_frame = true;
    caller_.token_ok = true;
}

platform::Caller FakeCaller::current() const {
    std::lock_guard g(mutex_);
    return caller_;
}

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

} // namespace qz::desktop::fake

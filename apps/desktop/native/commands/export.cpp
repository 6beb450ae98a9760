// "save_org_export": the organisation contact export, written where the user chooses.
#include "app/blocking.hpp"
#include "app/handle.hpp"
#include "commands/dispatch.hpp"
#include "org_export.hpp"

#include <boost/asio/async_result.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <random>
#include <unistd.h>
#include <variant>

namespace qz::desktop::commands {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTitle = "조직도 연락처 내보내기";
constexpr std::string_view kNoDialog = "저장 창을 열 수 없습니다.";
constexpr std::string_view kNotAFile = "이 위치에는 저장할 수 없습니다.";
constexpr std::string_view kWrongExtension = "파일 이름 끝에 .{} 확장자를 붙여 주세요.";
constexpr std::string_view kNotWritten = "파일을 저장하지 못했습니다. ";

// What the save dialog answered: a location (a path or an address), cancel, or no answer.
struct Cancelled {};
struct NoAnswer {};
using Chosen = std::variant<std::string, Cancelled, NoAnswer>;

// Shows the save dialog on the main thread and waits for it without holding a runtime thread.
// A plain function (no coroutine frame), so nothing of it is a temporary of a co_await.
struct ShowSaveDialog {
    AppHandle* app;
    template <class Handler>
    void operator()(Handler handler, std::string default_name, std::vector<platform::FileFilter> filters) const {
        // One answer resumes the command; the dialog calls only one of its callbacks.
        auto waiting = std::make_shared<std::optional<Handler>>(std::move(handler));
        auto reply = [waiting](Chosen c) {
            if (!*waiting)
                return;
            Handler h = std::move(**waiting);
            waiting->reset();
            auto ex = boost::asio::get_associated_executor(h);
            boost::asio::post(ex, [h = std::move(h), c = std::move(c)]() mutable { std::move(h)(std::move(c)); });
        };
        AppHandle& a = *app;
        a.platform.shell.post([&a, reply, default_name = std::move(default_name), filters = std::move(filters)]() mutable {
            const std::string_view parent = a.platform.shell.window("main") ? "main" : "";
            a.platform.dialogs.save_file(
                parent, std::string(kTitle), std::move(default_name), std::move(filters),
                [reply](std::optional<fs::path> p) { reply(p ? Chosen(p->string()) : Chosen(Cancelled{})); },
                [reply](std::string) { reply(Chosen(NoAnswer{})); });
        });
    }
};

boost::asio::awaitable<Chosen> save_dialog(AppHandle& app, std::string default_name,
                                           std::vector<platform::FileFilter> filters) {
    return boost::asio::async_initiate<const boost::asio::use_awaitable_t<>&, void(Chosen)>(
        ShowSaveDialog{&app}, boost::asio::use_awaitable, std::move(default_name), std::move(filters));
}

int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A local path: an absolute path as it stands, or a file address on this machine.
std::optional<fs::path> local_path(std::string_view chosen) {
    if (chosen.starts_with("file://")) {
        std::string_view rest = chosen.substr(7);
        if (rest.starts_with("localhost/")) rest.remove_prefix(9);
        if (!rest.starts_with('/') || rest.find_first_of("?#") != std::string_view::npos) return std::nullopt;
        std::string path;
        for (std::size_t i = 0; i < rest.size(); ++i) {
            if (rest[i] == '%' && i + 2 < rest.size() && hex(rest[i + 1]) >= 0 && hex(rest[i + 2]) >= 0) {
                path += static_cast<char>(hex(rest[i + 1]) * 16 + hex(rest[i + 2]));
                i += 2;
            } else {
                path += rest[i];
            }
        }
        if (path.find('\0') != std::string::npos) return std::nullopt;
        return fs::path(path);
    }
    fs::path p(chosen);
    if (!p.is_absolute()) return std::nullopt;
    return p;
}

// The name's extension, ASCII case ignored; a name whose only dot is its first character has
// none (".csv" is a hidden file, not a CSV).
bool has_extension(const fs::path& path, std::string_view wanted) {
    const std::string name = path.filename().string();
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return false;
    const std::string_view ext = std::string_view(name).substr(dot + 1);
    if (ext.size() != wanted.size()) return false;
    for (std::size_t i = 0; i < ext.size(); ++i) {
        const char a = ext[i] >= 'A' && ext[i] <= 'Z' ? static_cast<char>(ext[i] - 'A' + 'a') : ext[i];
        if (a != wanted[i]) return false;
    }
    return true;
}

// Written beside the target under a fresh name and renamed over it, so a failed write never
// costs the file that was there; nothing is left behind on failure.
qz::Result<void, std::string> write_replacing(const fs::path& target, const std::vector<std::uint8_t>& bytes) {
    auto failed = [](int err) { return qz::unexpected(std::string(kNotWritten) + std::strerror(err)); };
    std::random_device random;
    fs::path temp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = target.parent_path() / fmt::format(".{}.{:08x}.part", target.filename().string(), random());
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return failed(errno);
    }
    if (fd < 0) return failed(EEXIST);
    const std::uint8_t* at = bytes.data();
    std::size_t left = bytes.size();
    int err = 0;
    while (left > 0 && err == 0) {
        const ssize_t n = ::write(fd, at, left);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) err = errno;
        else at += n, left -= static_cast<std::size_t>(n);
    }
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err == 0 && ::rename(temp.c_str(), target.c_str()) != 0) err = errno;
    if (err != 0) {
        ::unlink(temp.c_str());
        return failed(err);
    }
    return {};
}

// The local day of the platform's clock, so a scripted clock names the file.
std::tm local_today(platform::Clock& clock) {
    const auto now = static_cast<std::time_t>(clock.now().seconds);
    std::tm day{};
    ::localtime_r(&now, &day);
    return day;
}

} // namespace

boost::asio::awaitable<Answer> save_org_export(AppHandle& app, Call call_) {
    Args a(call_);
    const auto format = a.get<org_export::ContactFile>("format");
    const auto content = a.get<std::string>("content");
    const auto part = a.opt<std::uint32_t>("part");
    if (!a)
        co_return a.failure();

    // Converted before any dialog: a file that cannot be made is never asked a place for.
    auto bytes = org_export::bytes(format, content);
    if (!bytes)
        co_return Answer::text(bytes.error());
    const std::string_view extension = org_export::extension(format);
    std::vector<platform::FileFilter> filters(1);
    filters[0].name = std::string(org_export::filter_name(format));
    filters[0].extensions.emplace_back(extension);
    auto chosen = co_await save_dialog(app, org_export::default_name(format, local_today(app.platform.clock), part), std::move(filters));
    if (std::holds_alternative<Cancelled>(chosen))
        co_return ok(false);
    if (std::holds_alternative<NoAnswer>(chosen))
        co_return Answer::text(kNoDialog);
    const auto path = local_path(std::get<std::string>(chosen));
    if (!path)
        co_return Answer::text(kNotAFile);
    if (!has_extension(*path, extension))
        co_return Answer::text(fmt::format(fmt::runtime(kWrongExtension), extension));

    auto write = [&] { return write_replacing(*path, *bytes); };
    auto written = co_await on_blocking_pool(app.blocking, write);
    if (!written)
        co_return Answer::text(written.error());
    co_return ok(true);
}

} // namespace qz::desktop::commands

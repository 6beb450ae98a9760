#include "notification_settings/notification_settings.hpp"

#include "alerts/texts.hpp"
#include "app/handle.hpp"
#include "qz/protocol/uuid.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <fmt/format.h>

#include <memory>
#include <mutex>

namespace qz::desktop::notification_settings {

namespace {

namespace asio = boost::asio;

// What the verdict slot can hold: the service's answer, or word that none will come.
struct Verdict {
    bool answered = false;
    Result<void, std::int64_t> answer;
};
using Slot = asio::experimental::concurrent_channel<void(boost::system::error_code, Verdict)>;

// The link between the platform's completion callback and the one waiting request. The slot
// lives in the waiting coroutine; once that stops waiting it closes the link, so a late (or
// never given) verdict touches nothing that may be gone by then, the runtime included.
struct VerdictLink {
    std::mutex mutex;
    Slot* slot = nullptr; // open while set

    void offer(Verdict v) {
        std::lock_guard lock(mutex);
        if (slot)
            (void)slot->try_send(boost::system::error_code{}, std::move(v)); // the first one wins
    }
    void close() {
        std::lock_guard lock(mutex);
        slot = nullptr;
    }
};

// The sending half, owned by the platform's callback: its value, or, when the callback is
// dropped unused, word that no verdict will come.
class VerdictSender {
public:
    explicit VerdictSender(std::shared_ptr<VerdictLink> link) : link_(std::move(link)) {}
    VerdictSender(const VerdictSender&) = delete;
    VerdictSender& operator=(const VerdictSender&) = delete;
    ~VerdictSender() { link_->offer(Verdict{}); }
    void send(Result<void, std::int64_t> answer) { link_->offer(Verdict{true, std::move(answer)}); }

private:
    std::shared_ptr<VerdictLink> link_;
};

client::gateway::Clock& steady() {
    static const auto clock = client::gateway::steady_clock();
    return *clock;
}

} // namespace

asio::awaitable<Result<void, std::string>> show(const AppHandle& app, std::string title,
                                                std::string body, bool sound) {
    co_return co_await show(app.platform.notifications, std::move(title), std::move(body), sound,
                            steady());
}

asio::awaitable<Result<void, std::string>> show(platform::Notifications& service,
                                                std::string title, std::string body, bool sound,
                                                client::gateway::Clock& clock) {
    using namespace asio::experimental::awaitable_operators;
    if (!service.installed())
        co_return unexpected(std::string(alerts::texts::kNotInstalled));

    Slot slot(co_await asio::this_coro::executor, 1);
    auto link = std::make_shared<VerdictLink>();
    link->slot = &slot;
    // Closed however this coroutine ends, before the slot goes.
    const std::unique_ptr<VerdictLink, void (*)(VerdictLink*)> closer(link.get(), [](VerdictLink* l) { l->close(); });
    auto sender = std::make_shared<VerdictSender>(link);
    const auto deadline = clock.now() + kVerdictLimit;
    service.show({protocol::to_string(protocol::uuid_v7()), std::move(title), std::move(body), sound},
                 [sender = std::move(sender)](Result<void, std::int64_t> answer) mutable {
                     sender->send(std::move(answer));
                 });

    const auto got = co_await (slot.async_receive(asio::use_awaitable) || clock.sleep_until(deadline));
    if (got.index() == 0) {
        const auto& verdict = std::get<0>(got);
        if (verdict.answered) {
            if (verdict.answer)
                co_return Result<void, std::string>{};
            co_return unexpected(fmt::format(fmt::runtime(alerts::texts::kRequestFailed), verdict.answer.error()));
        }
    }
    co_return unexpected(std::string(alerts::texts::kUnconfirmed));
}

asio::awaitable<NotificationStatus> notification_status(const AppHandle& app, bool request) {
    auto& service = app.platform.notifications;
    NotificationStatus status{service.platform_name(), "unknown"};
    // A named local around the await (g++ 12 mishandles temporaries of co_await expressions).
    auto ask = [&service, request]() -> asio::awaitable<std::string> {
        co_return service.permission(request);
    };
    try {
        auto answer = asio::co_spawn(app.blocking, ask, asio::use_awaitable);
        status.permission = co_await std::move(answer);
    } catch (const std::exception&) {
        // The blocking work did not complete: the permission stays "unknown".
    }
    co_return status;
}

bool installed_at(const std::filesystem::path& executable, std::string_view identifier) {
    const auto bin = executable.parent_path();
    if (executable.filename() != "norvale-kelvo" || bin.filename() != "bin")
        return false;
    std::error_code ec;
    const auto entry = bin.parent_path() / "share" / "applications" /
                       (std::string(identifier) + ".desktop");
    return std::filesystem::is_regular_file(entry, ec);
}

std::string escape_markup(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out.push_back(c);
        }
    }
    return out;
}

} // namespace qz::desktop::notification_settings

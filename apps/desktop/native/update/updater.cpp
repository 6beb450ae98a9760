/*
 * Builds the check address for a server, asks it for a newer release and streams the found package
 * through signature verification into the platform's installer. The endpoint settings made first
 * are carried from the check into the FoundUpdate, so the download connects the same way. Both
 * requests go through fetch, which follows redirects and passes only 2xx answers to a Receiver
 * whose callbacks enforce the size limits. A text returned by such a callback aborts the transfer
 * and becomes its error.
 */
#include "update/updater.hpp"

#include "app/blocking.hpp"
#include "qz/protocol/json/record.hpp"
#include "qz/protocol/transport.hpp"
#include "qz/protocol/url.hpp"
#include "update/minisign.hpp"
#include "update/texts.hpp"

#include <fmt/format.h>

#include <charconv>
#include <fstream>
#include <iterator>

namespace qz::desktop::update {

namespace {

using qz::protocol::Url;
using Bytes = std::vector<std::uint8_t>;

// The pattern is checked only at run time: a text whose placeholders do not fit the arguments
// throws fmt::format_error instead of failing to compile.
template <class... A> std::string format(std::string_view pattern, A&&... args) {
    return fmt::format(fmt::runtime(pattern), std::forward<A>(args)...);
}

void replace_all(std::string& s, std::string_view what, std::string_view with) {
    // The search resumes behind the inserted text, so a replacement that contains the pattern is
    // not expanded again. The pattern must not be empty, since an empty one matches everywhere.
    for (auto at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
        s.replace(at, what.size(), with);
}

// The first matching header decides. The value must be digits to its last character and fit 64
// bits; "12x" or an overflowing number gives none, the same as no header, and then only the
// received bytes are counted. Names are compared in lower case only.
std::optional<std::uint64_t> content_length(const std::vector<client::Header>& headers) {
    for (const auto& h : headers) {
        if (h.name != "content-length") continue;
        std::uint64_t v = 0;
        auto [end, ec] = std::from_chars(h.value.data(), h.value.data() + h.value.size(), v);
        if (ec == std::errc() && end == h.value.data() + h.value.size()) return v;
        return std::nullopt;
    }
    return std::nullopt;
}

// Other 3xx answers, such as 304, are not followed and end in fetch as a status error.
bool redirect(std::uint16_t status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// A redirect's target, resolved against the address it came from: absolute, scheme-relative
// or rooted at the origin. Other relative forms are not used by update servers.
std::optional<std::string> resolve(const Url& from, std::string_view location) {
    std::string target;
    // The "//" test must come before "/", which would match it too. "//cdn/p" takes only the
    // scheme from the old address, while "/p" keeps scheme, host and port.
    if (location.starts_with("//")) target = from.scheme() + ":" + std::string(location);
    else if (location.starts_with("/")) {
        target = from.scheme() + "://" + from.host();
        if (from.port()) target += ":" + std::to_string(*from.port());
        target += location;
    } else target = std::string(location);
    auto url = Url::parse(target);
    if (!url || (url->scheme() != "http" && url->scheme() != "https")) return std::nullopt;
    return url->href();
}

// The final answer's head, and whether its body was taken.
struct Head {
    // Stays 0 when the request failed before any head arrived; fetch relies on that to tell a
    // transport error from a bad status.
    std::uint16_t status = 0;
    std::optional<std::uint64_t> length;
};

// Handed the head of a successful answer once, then every piece of its body; a text aborts.
struct Receiver {
    std::function<std::optional<std::string>(const Head&)> started;
    std::function<std::optional<std::string>(std::span<const std::uint8_t>)> body;
};

// One GET, following redirects. A body never lands in memory unasked: error and redirect
// bodies are dropped unread, successful ones go to the receiver.
boost::asio::awaitable<qz::Result<Head, std::string>> fetch(client::HttpClient& http, std::string address,
                                                            bool https_only, Receiver receiver) {
    // Hops 0 to 5 make at most six requests, so five redirects are followed and a sixth ends in
    // the error after the loop.
    for (int hop = 0; hop <= kMaxRedirects; ++hop) {
        auto url = Url::parse(address);
        if (!url) co_return qz::unexpected(format(texts::kBadPackageAddress, address));
        // Checked on every hop, so a redirect cannot move an https-only request to plain http.
        if (https_only && url->scheme() != "https") co_return qz::unexpected(format(texts::kHttpsOnly, address));

        struct State {
            Head head;
            std::optional<std::string> location;
            std::optional<std::string> stop;
            bool started = false;
        };
        // The sink's callbacks share ownership because they are moved away with the request. Each
        // hop gets a new State, so nothing from a redirect's head leaks into the next answer.
        auto state = std::make_shared<State>();
        auto start = [state, &receiver]() -> bool {
            state->started = true;
            if (receiver.started) state->stop = receiver.started(state->head);
            return !state->stop;
        };
        client::Request request;
        request.url = url->href();
        request.headers.push_back({"accept", "application/json, application/octet-stream"});
        request.sink = client::BodySink{
            [state](std::uint16_t status, const std::vector<client::Header>& headers) {
                state->head.status = status;
                state->head.length = content_length(headers);
                if (redirect(status))
                    for (const auto& h : headers)
                        if (h.name == "location") state->location = h.value;
                return true;
            },
            [state, start, &receiver](std::span<const std::uint8_t> piece) -> std::error_code {
                const auto status = state->head.status;
                // The cancellation only stops the transfer. The status kept in the state is what
                // the code after send reports or follows.
                if (status < 200 || status > 299) return std::make_error_code(std::errc::operation_canceled);
                // The receiver is started by the first piece of a 2xx body, not by the head, so it
                // never hears of redirects or error answers.
                if (!state->started && !start()) return std::make_error_code(std::errc::operation_canceled);
                if (receiver.body) state->stop = receiver.body(piece);
                return state->stop ? std::make_error_code(std::errc::operation_canceled) : std::error_code();
            }};
        auto answer = co_await http.send(std::move(request));
        // Has to precede the look at the answer, which would report only the cancellation and lose
        // the receiver's own reason.
        if (state->stop) co_return qz::unexpected(std::move(*state->stop));
        if (redirect(state->head.status) && state->location) {
            auto next = resolve(*url, *state->location);
            if (!next) co_return qz::unexpected(format(texts::kBadPackageAddress, *state->location));
            address = std::move(*next);
            continue;
        }
        const auto status = state->head.status;
        // Tested before the transport error because dropping an error body makes send fail too,
        // and the status is the more useful reason. With status 0 the transport error below is
        // reported.
        if (status != 0 && (status < 200 || status > 299)) co_return qz::unexpected(format(texts::kStatus, status));
        if (!answer) co_return qz::unexpected(answer.error().display());
        // An answer without a body, such as 204, never reaches the body callback, so the receiver
        // gets its head here and can still refuse it.
        if (!state->started && !start()) co_return qz::unexpected(std::move(*state->stop));
        co_return state->head;
    }
    co_return qz::unexpected(std::string(texts::kTooManyRedirects));
}

client::HttpSettings settings(const Endpoint& endpoint) {
    client::HttpSettings s;
    if (endpoint.certificate) {
        s.no_proxy = true;
        s.tls = endpoint.certificate;
    }
    return s;
}

qz::Result<std::shared_ptr<client::HttpClient>, std::string> make_client(boost::asio::any_io_executor executor,
                                                                         client::HttpSettings s) {
    auto http = client::HttpClient::create(std::move(executor), std::move(s));
    if (!http) return qz::unexpected(http.error().display());
    return std::move(*http);
}

// The whole file, or nothing when it cannot be read (a missing certificate is no error).
std::optional<Bytes> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    Bytes out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return out;
}

} // namespace

qz::Result<Endpoint, std::string> endpoint(std::string_view server) {
    Endpoint out;
    // Expects a server without a trailing "/", or the path would start with two. The raw text is
    // kept and the parsed form serves only the checks, so run can still find the placeholders
    // literally.
    out.address = std::string(server) + std::string(kCheckPath);
    auto url = Url::parse(out.address);
    if (!url) return qz::unexpected(format(texts::kBadAddress, server, qz::protocol::to_text(url.error())));
    // Only plain web addresses of a server can be asked; credentials never travel in one.
    if ((url->scheme() != "http" && url->scheme() != "https") || !url->has_host() || !url->username().empty() ||
        !url->password().empty())
        return qz::unexpected(format(texts::kEndpoint, url->href()));
    if (url->scheme() == "https" && qz::protocol::transport::loopback(*url)) {
        const auto path = qz::protocol::transport::local_certificate(url->port().value_or(443));
        if (path) {
            // A missing or unreadable file leaves the certificate empty and the connection on
            // ordinary settings; a file that reads but does not parse is an error.
            if (auto der = read_file(*path)) {
                out.certificate = client::TlsConfig::from_der(*der);
                if (!out.certificate)
                    return qz::unexpected(format(texts::kCertificate, path->string() + ": DER 인증서가 아닙니다"));
            }
        }
    }
    return out;
}

// Leaves out the address, signature and endpoint, which only the download needs.
UpdateInfo FoundUpdate::info() const {
    UpdateInfo i{version, current, shown_notes(notes), std::nullopt};
    if (date) i.date = date->text();
    return i;
}

qz::Result<Check, std::string> Check::prepare(boost::asio::any_io_executor executor, Endpoint endpoint,
                                              std::string current, Target target) {
    auto running = Version::parse(current);
    if (!running) return qz::unexpected(format(texts::kBadVersion, current));
    // Has to be taken before endpoint is moved into the Check below.
    auto s = settings(endpoint);
    s.total_timeout = std::chrono::duration_cast<std::chrono::milliseconds>(kCheckLimit);
    auto http = make_client(std::move(executor), std::move(s));
    if (!http) return qz::unexpected(std::move(http).error());
    return Check(std::move(*http), std::move(endpoint), std::move(current), std::move(*running), target);
}

// Works on copies of the members, so one Check can run more than once, but it must outlive the
// awaitable, which reads them through this.
boost::asio::awaitable<qz::Result<std::optional<FoundUpdate>, std::string>> Check::run() const {
    using Out = qz::Result<std::optional<FoundUpdate>, std::string>;
    const Endpoint& endpoint = endpoint_;
    std::string address = endpoint.address;
    replace_all(address, "{{target}}", target_.os);
    replace_all(address, "{{arch}}", target_.arch);
    replace_all(address, "{{current_version}}", current_);

    auto body = std::make_shared<std::string>();
    Receiver receiver{
        [](const Head& head) -> std::optional<std::string> {
            if (head.length && *head.length > kMaxAnswer) return std::string(texts::kAnswerTooLarge);
            return std::nullopt;
        },
        [body](std::span<const std::uint8_t> piece) -> std::optional<std::string> {
            // Counts what really arrives, since the length may be absent or wrong. With 1,048,000
            // bytes held, a piece of 600 would pass the 1,048,576 limit and is refused before it
            // is appended.
            if (body->size() + piece.size() > kMaxAnswer) return std::string(texts::kAnswerTooLarge);
            body->append(reinterpret_cast<const char*>(piece.data()), piece.size());
            return std::nullopt;
        }};
    auto head = co_await fetch(*http_, std::move(address), endpoint.certificate.has_value(), std::move(receiver));
    if (!head) co_return Out(qz::unexpected(std::move(head).error()));
    // The server's way of saying there is no update; the body is not parsed. Other 2xx codes pass
    // fetch but are refused below.
    if (head->status == 204) co_return Out(std::nullopt);
    if (head->status != 200) co_return Out(qz::unexpected(format(texts::kStatus, head->status)));

    auto answer = qz::protocol::json::from_bytes<ReleaseAnswer>(*body);
    if (!answer) co_return Out(qz::unexpected(format(texts::kBadAnswer, answer.error().to_string())));
    const auto offered = Version::parse(answer->version);
    if (!offered) co_return Out(qz::unexpected(format(texts::kBadVersion, answer->version)));
    // No downgrades and no reinstalls: only a version above the running one is an update.
    if (!(*offered > running_)) co_return Out(std::nullopt);
    // Address and date are examined only for a newer version, so a fault in them does not turn an
    // up-to-date answer into an error.
    const auto package = Url::parse(answer->url);
    if (!package || (package->scheme() != "http" && package->scheme() != "https"))
        co_return Out(qz::unexpected(format(texts::kBadPackageAddress, answer->url)));

    FoundUpdate found;
    found.version = answer->version;
    found.current = current_;
    found.notes = std::move(answer->notes);
    if (answer->pub_date) {
        auto date = ReleaseDate::parse(*answer->pub_date);
        // A date that is present but unreadable fails the whole check; only an absent one is left
        // out.
        if (!date) co_return Out(qz::unexpected(format(texts::kBadDate, date.error())));
        found.date = *date;
    }
    found.url = package->href();
    found.signature = std::move(answer->signature);
    found.endpoint = endpoint;
    co_return Out(std::optional<FoundUpdate>(std::move(found)));
}

// The update, the key text and the installer are held by reference or view, so the caller must
// keep them alive until the awaitable completes.
boost::asio::awaitable<qz::Result<void, std::string>> download_and_install(
    boost::asio::any_io_executor executor, boost::asio::any_io_executor blocking, const FoundUpdate& update,
    std::string_view pubkey, platform::SelfUpdate& installer, OnProgress on_progress) {
    using Out = qz::Result<void, std::string>;
    // Everything that can be refused without the package is refused before it is fetched.
    auto key = minisign::read_public_key(pubkey);
    if (!key) co_return Out(qz::unexpected(std::move(key).error()));
    auto signature = minisign::read_signature(update.signature);
    if (!signature) co_return Out(qz::unexpected(std::move(signature).error()));
    auto verifier = minisign::Verifier::start(*key, std::move(*signature));
    if (!verifier) co_return Out(qz::unexpected(std::move(verifier).error()));

    auto s = settings(update.endpoint);
    // Limits silence rather than the whole transfer, unlike the total timeout that prepare sets
    // for a check.
    s.stall_timeout = std::chrono::duration_cast<std::chrono::milliseconds>(kStallLimit);
    auto http = make_client(executor, std::move(s));
    if (!http) co_return Out(qz::unexpected(std::move(http).error()));

    const std::string_view version = update.version;
    auto begin = [&installer, version] { return installer.begin(version); };
    // The package must be open before the fetch, whose first piece is written straight into it.
    auto package = co_await on_blocking_pool(blocking, begin);
    if (!package) co_return Out(qz::unexpected(std::move(package).error()));

    struct Received {
        std::uint64_t total = 0;
        std::optional<std::uint64_t> announced;
    };
    auto received = std::make_shared<Received>();
    // Plain pointers suffice for the callbacks: the package and the verifier live in this
    // coroutine's frame, which waits for the fetch to end.
    auto* sink = package->get();
    auto* check = &*verifier;
    Receiver receiver{
        [received](const Head& head) -> std::optional<std::string> {
            received->announced = head.length;
            if (head.length && *head.length > kMaxPackage) return std::string(texts::kPackageTooLarge);
            return std::nullopt;
        },
        [received, sink, check, &on_progress](std::span<const std::uint8_t> piece) -> std::optional<std::string> {
            received->total += piece.size();
            if (received->total > kMaxPackage) return std::string(texts::kPackageTooLarge);
            // Too many bytes stop the transfer before the excess piece is hashed or written: with
            // 1000 announced and 600 received, a piece of 500 makes 1100 and is refused. Too few
            // can only be seen after the fetch.
            if (received->announced && received->total > *received->announced)
                return std::string(texts::kPackageIncomplete);
            check->update(piece);
            // The verifier and the package see the same pieces in the same order, so the signature
            // covers exactly what was written. Progress follows a successful write and never
            // counts a failed one.
            if (auto written = sink->write(piece); !written) return std::move(written).error();
            if (on_progress) on_progress(Progress{received->total, received->announced});
            return std::nullopt;
        }};
    auto head = co_await fetch(**http, update.url, update.endpoint.certificate.has_value(), std::move(receiver));
    if (!head) co_return Out(qz::unexpected(std::move(head).error()));
    // A 206, for example, has already been streamed into the package by now, but it returns here
    // before anything is installed.
    if (head->status != 200) co_return Out(qz::unexpected(format(texts::kStatus, head->status)));
    if (received->announced && received->total != *received->announced)
        co_return Out(qz::unexpected(std::string(texts::kPackageIncomplete)));
    // The verdict exists only once the last byte is in, so install must stay behind this check.
    if (auto verified = verifier->finish(); !verified) co_return Out(qz::unexpected(std::move(verified).error()));

    auto put_in_place = [sink] { return sink->install(); };
    auto installed = co_await on_blocking_pool(blocking, put_in_place);
    if (!installed) co_return Out(qz::unexpected(std::move(installed).error()));
    co_return Out();
}

} // namespace qz::desktop::update

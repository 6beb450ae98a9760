/*
 * Answers picture requests by attachment id. The handler starts a coroutine for each request,
 * which parses the id, tries the preview cache and on a miss downloads through the session's
 * client. Only a picture of a listed type is cached, so a hit is served without another check.
 * Each failure ends the request early with a bare status.
 */
#include "files/preview.hpp"

#include "app/handle.hpp"
#include "app/logging.hpp"
#include "files/files.hpp"
#include "qz/client/api.hpp"

#include <array>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

namespace qz::desktop::files {

namespace {

// Entries must be lower case, because picture_type lowers its input before comparing.
constexpr std::array<std::string_view, 5> kPictureTypes{"image/png", "image/gif", "image/bmp",
                                                        "image/jpeg", "image/webp"};

platform::SchemeResponse bare(std::uint16_t status) {
    return platform::SchemeResponse{status, {}, {}, {}};
}

bool is_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

} // namespace

std::optional<protocol::Uuid> preview_id(std::string_view path) {
    while (path.starts_with('/'))
        path.remove_prefix(1);
    static constexpr std::string_view kUrn = "urn:uuid:";
    // A UUID with hyphens has 36 characters, so the braced form has 38 and the "urn:uuid:" form 9
    // + 36 = 45. Braces or prefix around 32 bare digits match neither and are refused below.
    if (path.size() == 38 && path.front() == '{' && path.back() == '}')
        path = path.substr(1, 36);
    else if (path.size() == kUrn.size() + 36 && path.substr(0, kUrn.size()) == kUrn)
        path.remove_prefix(kUrn.size());
    std::string digits;
    if (path.size() == 36) {
        for (std::size_t i = 0; i < path.size(); ++i) {
            const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
            if (dash ? path[i] != '-' : !is_hex(path[i]))
                return std::nullopt;
        }
    } else if (path.size() != 32 || !std::all_of(path.begin(), path.end(), is_hex)) {
        return std::nullopt;
    }
    // Every accepted form leaves exactly 32 digits here (36 less 4 hyphens, or 32), so the substr
    // calls below stay in range and all spellings give the same id.
    for (char c : path)
        if (c != '-')
            digits.push_back(static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c));
    std::string hyphenated = digits.substr(0, 8) + '-' + digits.substr(8, 4) + '-' +
                             digits.substr(12, 4) + '-' + digits.substr(16, 4) + '-' + digits.substr(20);
    auto id = protocol::parse_uuid(hyphenated);
    if (!id)
        return std::nullopt;
    return *id;
}

std::optional<std::string> picture_type(std::string_view media_type) {
    // Without a ";" find returns npos and the whole text is kept. "Image/PNG ; q=1" ends up as
    // "image/png".
    media_type = media_type.substr(0, media_type.find(';'));
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
    while (!media_type.empty() && blank(media_type.front()))
        media_type.remove_prefix(1);
    while (!media_type.empty() && blank(media_type.back()))
        media_type.remove_suffix(1);
    std::string lower(media_type);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    if (std::find(kPictureTypes.begin(), kPictureTypes.end(), lower) == kPictureTypes.end())
        return std::nullopt;
    return lower;
}

boost::asio::awaitable<platform::SchemeResponse> preview_response(AppHandle& app, std::string path) {
    const auto id = preview_id(path);
    if (!id)
        co_return bare(400);

    auto hit = app.state.files->preview(*id);
    if (!hit) {
        // The client is taken out of the session within the inner block, so the session lock is
        // released before the download and a slow one does not block other users of the session.
        std::optional<client::ApiClient> api;
        {
            auto slot = co_await app.state.session.lock();
            if (*slot)
                api = (*slot)->api();
        }
        if (!api)
            co_return bare(401);
        const client::DownloadSource source{client::DownloadSource::Attachment{*id}};
        auto got = co_await api->attachment_bytes(source, kLargestPreview);
        if (!got) {
            logger("qz_desktop_lib::files")
                ->debug("preview fetch failed attachment={} error=\"{}\"", protocol::to_string(*id),
                        got.error().display());
            // Whatever went wrong, the page sees 404; the reason goes only to the debug log.
            co_return bare(404);
        }
        // Judged before caching: a type such as "text/html" gives 415 and leaves no entry, so a
        // repeated request downloads again.
        auto type = picture_type(got->content_type);
        if (!type)
            co_return bare(415);
        // Cache and answer share this one buffer. The answer holds its own reference, so it still
        // has the picture if the cache evicts it at once.
        auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(got->bytes));
        app.state.files->keep_preview(*id, bytes, *type);
        hit.emplace(std::move(bytes), std::move(*type));
    }
    platform::SchemeResponse out;
    out.status = 200;
    out.content_type = hit->second;
    // The browser may reuse the picture for 86400 seconds, which is 24 hours, and "nosniff" keeps
    // it from guessing another type.
    out.headers = {{"Content-Type", hit->second},
                   {"Cache-Control", "private, max-age=86400"},
                   {"X-Content-Type-Options", "nosniff"}};
    out.body = *hit->first; // the one copy, outside the lock
    co_return out;
}

platform::SchemeHandler preview_handler(AppHandle& app) {
    return [&app](platform::SchemeRequest request, platform::SchemeResponder respond) {
        // The coroutine captures nothing and takes all it needs as parameters, which are kept in
        // its frame. Captures would live in this local lambda, which is gone once the handler
        // returns while the task may still be running.
        auto task = [](AppHandle& app, std::string path,
                       platform::SchemeResponder respond) -> boost::asio::awaitable<void> {
            auto answer = co_await preview_response(app, std::move(path));
            respond(std::move(answer));
        };
        boost::asio::co_spawn(app.executor, task(app, std::move(request.path), std::move(respond)),
                              boost::asio::detached);
    };
}

} // namespace qz::desktop::files

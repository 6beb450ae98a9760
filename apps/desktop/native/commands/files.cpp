// File picking, paste staging, previews, uploads, downloads and opening them.
#include "app/handle.hpp"
#include "commands/dispatch.hpp"
#include "commands/records.hpp"
#include "files/opening.hpp"
#include "files/preview_cache.hpp"
#include "files/transfers.hpp"
#include "paste/paste.hpp"
#include "qz/client/api.hpp"
#include "qz/protocol/models/attachment.hpp"

#include <array>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <fstream>
#include <vector>

namespace qz::desktop::commands {

namespace asio = boost::asio;
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPickTitle = "보낼 파일 선택";
constexpr std::string_view kMainWindow = "main";
constexpr std::array<std::string_view, 5> kPictureTypes{"image/png", "image/gif", "image/bmp",
                                                        "image/jpeg", "image/webp"};

bool is_picture(std::string_view type) {
    return std::find(kPictureTypes.begin(), kPictureTypes.end(), type) != kPictureTypes.end();
}

// "x-offset": digits with an optional "+", nothing else, within 64 bits.
std::optional<std::uint64_t> read_offset(std::string_view text) {
    // from_chars accepts no plus sign, so one is dropped here: "+42" gives 42, while "++42" and
    // "-1" are refused.
    if (text.starts_with('+'))
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    std::uint64_t n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return n;
}

// Space, control characters, DEL and bytes from 0x80 up fail. An empty string passes, so the
// parser that follows has to refuse it, as read_offset does.
bool visible_ascii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c > 0x20 && c < 0x7f; });
}

// A notice wins over the library flag: with both set the file is fetched as a NoticeFile. A
// missing flag counts as false, which leaves Attachment as the default.
client::DownloadSource source_of(const Uuid& id, std::optional<bool> library,
                                 std::optional<Uuid> notice) {
    if (notice)
        return {client::DownloadSource::NoticeFile{*notice, id}};
    if (library.value_or(false))
        return {client::DownloadSource::Knowledge{id}};
    return {client::DownloadSource::Attachment{id}};
}

// The finished download named by "transferId", or the answer that refuses the call.
Result<fs::path, Answer> finished_download(AppHandle& app, const Call& call) {
    Args a(call);
    auto transfer = a.get<Uuid>("transferId");
    if (!a)
        return unexpected(a.failure());
    auto path = downloaded(app.state, transfer);
    if (!path)
        return unexpected(Answer::error(path.error()));
    return std::move(*path);
}

} // namespace

// The dialog's answer, awaited on the runtime while the dialog runs on the main thread. A
// dialog that drops its callback without calling it counts as cancelled.
asio::awaitable<std::vector<std::string>> ask_for_files(AppHandle& app, std::string title,
                                                        bool multiple) {
    using Picked = std::optional<std::vector<std::string>>;
    using Channel = asio::experimental::concurrent_channel<void(boost::system::error_code, Picked)>;
    // Room for one message lets the dialog answer before the receive below has started; with no
    // buffer try_send would fail and the wait would not end.
    auto channel = std::make_shared<Channel>(app.executor, 1);
    // Sends one message in its lifetime: answer() takes the channel out, so the destructor finds
    // it empty and a second answer does nothing. If nobody answered, the destructor sends nullopt,
    // which wakes the coroutine as cancelled.
    struct Once {
        explicit Once(std::shared_ptr<Channel> c) : channel(std::move(c)) {}
        Once(const Once&) = delete;
        Once& operator=(const Once&) = delete;
        std::shared_ptr<Channel> channel;
        ~Once() {
            if (channel)
                channel->try_send(boost::system::error_code(), std::nullopt);
        }
        void answer(Picked p) {
            if (auto c = std::exchange(channel, nullptr))
                c->try_send(boost::system::error_code(), std::move(p));
        }
    };
    // Made in place: a copy's destructor would answer "cancelled" before the dialog does.
    auto once = std::make_shared<Once>(channel);
    app.platform.shell.post([&app, once, title = std::move(title), multiple]() mutable {
        const bool has_main = app.platform.shell.window(kMainWindow) != nullptr;
        app.platform.dialogs.pick_files(has_main ? kMainWindow : std::string_view(),
                                        std::move(title), multiple,
                                        [once](Picked p) { once->answer(std::move(p)); });
        // Drops the closure's share, which leaves the dialog's callback as the owner. Otherwise a
        // dropped callback would not destroy Once until the closure itself went away.
        once.reset();
    });
    // The coroutine must give up its share before it waits. If kept, the suspended frame would
    // hold Once alive, and a dialog that drops its callback would leave the coroutine waiting
    // forever.
    once.reset();
    auto picked = co_await channel->async_receive(asio::use_awaitable);
    co_return picked ? std::move(*picked) : std::vector<std::string>{};
}

boost::asio::awaitable<Answer> pick_files(AppHandle& app, Call) {
    auto entries = co_await ask_for_files(app, std::string(kPickTitle), true);
    co_return ok(app.state.files->register_files(local_paths(entries)));
}

boost::asio::awaitable<Answer> begin_paste(AppHandle& app, Call call) {
    Args a(call);
    auto name = a.get<std::string>("name");
    auto size = a.get<std::uint64_t>("size");
    auto type = a.get<std::string>("contentType");
    if (!a)
        co_return a.failure();
    std::optional<Uuid> user;
    {
        // Only the id is copied out under the lock. The inner scope ends the lock before the
        // staging work starts, so folder and file handling do not hold up other users of the
        // session.
        auto slot = co_await app.state.session.lock();
        if (*slot)
            user = (*slot)->user_id();
    }
    if (!user)
        co_return Answer::text("로그인이 필요합니다.");
    auto token = app.state.files->with_staging([&](paste::Staging& s) -> Result<Uuid, std::string> {
        auto folder = paste::directory(app, *user);
        if (!folder)
            return unexpected(std::move(folder).error());
        return s.begin(*folder, name, size, type);
    });
    if (!token)
        co_return Answer::text(token.error());
    co_return ok(*token);
}

boost::asio::awaitable<Answer> append_paste(AppHandle& app, Call call) {
    Args a(call);
    const RawBody* body = a.raw("body");
    // raw() returns null only after it has recorded an error, so this test also covers the
    // dereferences of body below.
    if (!a)
        co_return Answer::text(paste::kUnreadable);
    // The payload is the chunk itself, so the token and its position travel as headers. A missing
    // header, a character outside visible ASCII and a value that does not parse all give the same
    // answer.
    const std::string* token_text = body->header("x-token");
    const std::string* offset_text = body->header("x-offset");
    if (!token_text || !offset_text || !visible_ascii(*token_text) || !visible_ascii(*offset_text))
        co_return Answer::text(paste::kUnreadable);
    const auto token = protocol::parse_uuid(*token_text);
    const auto offset = read_offset(*offset_text);
    if (!token || !offset)
        co_return Answer::text(paste::kUnreadable);
    auto appended = app.state.files->with_staging(
        [&](paste::Staging& s) { return s.append(*token, *offset, body->bytes); });
    if (!appended)
        co_return Answer::text(appended.error());
    co_return Answer::null();
}

boost::asio::awaitable<Answer> preview_picked(AppHandle& app, Call call) {
    Args a(call);
    auto token = a.get<Uuid>("token");
    if (!a)
        co_return a.failure();
    auto resolved = app.state.files->resolve({token});
    if (!resolved)
        co_return Answer::text(resolved.error());
    const auto& [path, file] = resolved->front();
    if (!is_picture(file.content_type) || file.size > files::kLargestPreview)
        co_return Answer::text("미리 볼 수 없는 파일입니다.");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        co_return Answer::text("미리보기를 읽지 못했습니다.");
    // One byte over the limit, so growth shows even at the limit: a file recorded at exactly
    // kLargestPreview that has gained a byte reads as kLargestPreview + 1 and fails the size test
    // below. A buffer of just the limit would return it cut short.
    Bytes bytes(files::kLargestPreview + 1);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A file shorter than the buffer sets eofbit and failbit, which is the normal case here, so
    // only badbit counts as a read error.
    if (in.bad())
        co_return Answer::text("미리보기를 읽지 못했습니다.");
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    // A file recorded with 100 bytes that now reads as 90 or 120 is refused instead of shown.
    if (bytes.size() != file.size)
        co_return Answer::text("파일이 변경되었습니다.");
    co_return Answer::raw(std::move(bytes));
}

boost::asio::awaitable<Answer> forget_files(AppHandle& app, Call call) {
    Args a(call);
    auto tokens = a.get<std::vector<Uuid>>("tokens");
    if (!a)
        co_return a.failure();
    app.state.files->forget(tokens);
    co_return Answer::null();
}

boost::asio::awaitable<Answer> upload_picked(AppHandle& app, Call call) {
    Args a(call);
    auto channel = a.get<Uuid>("channelId");
    auto token = a.get<Uuid>("token");
    if (!a)
        co_return a.failure();
    // The token is resolved before a client is requested, so a bad token is reported even when
    // nobody is signed in.
    auto resolved = app.state.files->resolve({token});
    if (!resolved)
        co_return Answer::error(CmdError::from(resolved.error()));
    auto client = co_await api(app.state);
    if (!client)
        co_return Answer::error(client.error());
    // The client and the resolved entries are moved in and must not be used after this line. One
    // token went in, so the first id is the answer.
    auto ids = co_await files::upload_all(app, std::move(*client), channel, std::move(*resolved));
    if (!ids)
        co_return Answer::error(CmdError::from(ids.error()));
    // front() on an empty list is undefined, so a success without ids becomes an error.
    if (ids->empty())
        co_return Answer::error(CmdError::from(std::string("업로드한 파일을 찾을 수 없습니다.")));
    co_return ok(ids->front());
}

boost::asio::awaitable<Answer> download_attachment(AppHandle& app, Call call) {
    Args a(call);
    auto attachment = a.get<protocol::Attachment>("attachment");
    auto library = a.opt<bool>("library");
    auto notice = a.opt<Uuid>("noticeId");
    if (!a)
        co_return a.failure();
    auto client = co_await api(app.state);
    if (!client)
        co_return Answer::error(client.error());
    // Nothing is awaited here: the answer carries the transfer id as soon as start_download
    // returns, and open_download and reveal_download take such an id as transferId.
    auto id = files::start_download(app, std::move(*client), attachment,
                                    source_of(attachment.id, library, notice));
    if (!id)
        co_return Answer::error(CmdError::from(id.error()));
    co_return ok(*id);
}

boost::asio::awaitable<Answer> preview_document(AppHandle& app, Call call) {
    Args a(call);
    auto id = a.get<Uuid>("attachmentId");
    auto library = a.opt<bool>("library");
    auto notice = a.opt<Uuid>("noticeId");
    if (!a)
        co_return a.failure();
    auto client = co_await api(app.state);
    if (!client)
        co_return Answer::error(client.error());
    auto got =
        co_await client->attachment_bytes(source_of(id, library, notice), files::kLargestPreview);
    if (!got)
        co_return Answer::error(CmdError::from(got.error()));
    co_return Answer::raw(std::move(got->bytes));
}

boost::asio::awaitable<Answer> open_download(AppHandle& app, Call call) {
    auto path = finished_download(app, call);
    if (!path)
        co_return std::move(path).error();
    const std::string kCannotOpen = "파일을 열 수 없습니다: ";
    // Tested before the opener gets the path, so a path that runs_when_opened flags is not handed
    // on.
    if (files::runs_when_opened(*path))
        co_return Answer::error(
            CmdError::from(kCannotOpen + std::string(files::kRefusedExecutable)));
    // The path's own bytes: a lossy text form could name another file.
    if (auto opened = app.platform.opener.open_path(*path); !opened)
        co_return Answer::error(CmdError::from(kCannotOpen + opened.error()));
    co_return Answer::null();
}

boost::asio::awaitable<Answer> reveal_download(AppHandle& app, Call call) {
    auto path = finished_download(app, call);
    if (!path)
        co_return std::move(path).error();
    const std::string kCannotReveal = "폴더를 열 수 없습니다: ";
    std::error_code ec;
    // Resolves symbolic links and dot segments to an absolute path, and the error_code form
    // reports a missing file through ec instead of throwing. An exception here would turn into the
    // dispatcher's generic internal error.
    const auto real = fs::canonical(*path, ec);
    if (ec)
        co_return Answer::error(CmdError::from(kCannotReveal + ec.message()));
    if (auto shown = app.platform.opener.reveal(real); !shown)
        co_return Answer::error(CmdError::from(kCannotReveal + shown.error()));
    co_return Answer::null();
}

} // namespace qz::desktop::commands

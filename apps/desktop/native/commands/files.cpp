// File picking, paste staging, previews, uploads, downloads and opening them.
#include "commands/dispatch.hpp"
#include "commands/unbuilt.hpp"
#include "qz/protocol/models/attachment.hpp"

#include <vector>

namespace qz::desktop::commands {

boost::asio::awaitable<Answer> pick_files(AppHandle&, Call call) { co_return co_await unbuilt(call); }

boost::asio::awaitable<Answer> begin_paste(AppHandle& app, Call call) {
    Args a(call);
    a.get<std::string>("name");
    a.get<std::uint64_t>("size");
    a.get<std::string>("contentType");
    if (!a)
        co_return a.failure();
    const bool in = co_await signed_in(app.state);
    if (!in)
        co_return Answer::text("로그인이 필요합니다.");
    co_return co_await unbuilt(call);
}

boost::asio::awaitable<Answer> append_paste(AppHandle&, Call call) {
    Args a(call);
    a.raw("body");
    if (!a)
        co_return a.failure();
    co_return co_await unbuilt(call);
}

boost::asio::awaitable<Answer> preview_picked(AppHandle&, Call call) {
    Args a(call);
    a.get<Uuid>("token");
    if (!a)
        co_return a.failure();
    co_return co_await unbuilt(call);
}

boost::asio::awaitable<Answer> forget_files(AppHandle&, Call call) {
    Args a(call);
    a.get<std::vector<Uuid>>("tokens");
    if (!a)
        co_return a.failure();
    co_return co_await unbuilt(call);
}

boost::asio::awaitable<Answer> upload_picked(AppHandle& app, Call call) {
    Args a(call);
    a.get<Uuid>("channelId");
    a.get<Uuid>("token");
    if (!a)
        co_return a.failure();
    co_return co_await unbuilt_signed_in(app, call);
}

boost::asio::awaitable<Answer> download_attachment(AppHandle& app, Call call) {
    Args a(call);
    a.get<protocol::Attachment>("attachment");
    a.opt<bool>("library");
    a.opt<Uuid>("noticeId");
    if (!a)
        co_return a.failure();
    co_return co_await unbuilt_signed_in(app, call);
}

boost::asio::awaitable<Answer> preview_document(AppHandle& app, Call call) {
    Args a(call);
    a.get<Uuid>("attachmentId");
    a.opt<bool>("library");
    a.opt<Uuid>("noticeId");
    if (!a)
        co_return a.failure();
    co_return co_await unbuilt_signed_in(app, call);
}

boost::asio::awaitable<Answer> open_download(AppHandle&, Call call) {
    Args a(call);
    a.get<Uuid>("transferId");
    if (!a)
        co_return a.failure();
    co_return co_await unbuilt(call);
}

boost::asio::awaitable<Answer> reveal_download(AppHandle&, Call call) {
    Args a(call);
    a.get<Uuid>("transferId");
    if (!a)
        co_return a.failure();
    co_return co_await unbuilt(call);
}

} // namespace qz::desktop::commands

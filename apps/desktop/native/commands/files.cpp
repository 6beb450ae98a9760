// File picking, paste staging, previews, uploads, downloads and opening them.
#include "commands/dispatch.hpp"
#include "commands/unbuilt.hpp"
#include "qz/protocol/models/attachment.hpp"

#include <vector>

namespace qz::desktop::commands {

boost::asio::awaitable<Answer> pick_files(AppHandle&, Call call) {
    co_return co_await unbuilt(call);
}

boost::asio::awaitable<Answer> begin_paste(AppHandle& app, Call call) {
    co_return co_await unbuilt_own(app, call, Answer::text("로그인이 필요합니다."),
                                   key<std::string>("name"), key<std::uint64_t>("size"),
                                   key<std::string>("contentType"));
}

boost::asio::awaitable<Answer> append_paste(AppHandle&, Call call) {
    co_return co_await unbuilt(call, raw("body"));
}

boost::asio::awaitable<Answer> preview_picked(AppHandle&, Call call) {
    co_return co_await unbuilt(call, key<Uuid>("token"));
}

boost::asio::awaitable<Answer> forget_files(AppHandle&, Call call) {
    co_return co_await unbuilt(call, key<std::vector<Uuid>>("tokens"));
}

boost::asio::awaitable<Answer> upload_picked(AppHandle& app, Call call) {
    co_return co_await unbuilt_signed_in(app, call, key<Uuid>("channelId"), key<Uuid>("token"));
}

boost::asio::awaitable<Answer> download_attachment(AppHandle& app, Call call) {
    co_return co_await unbuilt_signed_in(app, call, key<protocol::Attachment>("attachment"),
                                         opt<bool>("library"), opt<Uuid>("noticeId"));
}

boost::asio::awaitable<Answer> preview_document(AppHandle& app, Call call) {
    co_return co_await unbuilt_signed_in(app, call, key<Uuid>("attachmentId"), opt<bool>("library"),
                                         opt<Uuid>("noticeId"));
}

boost::asio::awaitable<Answer> open_download(AppHandle&, Call call) {
    co_return co_await unbuilt(call, key<Uuid>("transferId"));
}

boost::asio::awaitable<Answer> reveal_download(AppHandle&, Call call) {
    co_return co_await unbuilt(call, key<Uuid>("transferId"));
}

} // namespace qz::desktop::commands

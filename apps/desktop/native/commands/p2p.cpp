// Sending files and the peer-to-peer offer commands.
#include "app/handle.hpp"
#include "commands/dispatch.hpp"
#include "commands/records.hpp"
#include "files/offers.hpp"
#include "files/transfers.hpp"
#include "paste/paste.hpp"
#include "qz/protocol/api_message_requests.hpp"
#include "qz/protocol/models/attachment.hpp"

#include <vector>

namespace qz::desktop::commands {

namespace {

// Withdrawn offers remembered for a later restart, newest first.
constexpr std::size_t kWithdrawnKept = 100;

constexpr std::string_view kOnlyOwnWithdrawn = "내가 공유 중지한 파일만 재시작할 수 있습니다.";
constexpr std::string_view kUnreadable = "파일을 읽을 수 없습니다.";
constexpr std::string_view kNotTheOriginal =
    "기존 파일과 이름 및 크기가 같은 원본을 선택해 주세요.";
constexpr std::string_view kSourceTitle = "원본 파일 선택 · ";
constexpr std::string_view kNothingToSend = "보낼 파일이 없습니다";

// The source file the user picks for a restart: the shared file, an error, or none (closed).
boost::asio::awaitable<Result<std::optional<client::p2p::SharedFile>, CmdError>>
pick_source(AppHandle& app, const RestartTarget& target) {
    using Out = Result<std::optional<client::p2p::SharedFile>, CmdError>;
    // The wanted file name is put in the dialog title, so the user can see which original to look
    // for.
    auto entries =
        co_await ask_for_files(app, std::string(kSourceTitle) + target.file.filename, false);
    auto paths = local_paths(entries);
    // Closing the dialog gives no entries, and an entry without a local path gives no path. Both
    // end as none, which the caller answers quietly instead of as an error.
    if (entries.size() != 1 || paths.size() != 1)
        co_return Out(std::nullopt);
    const auto& path = paths.front();
    const auto st = files::stat_source(path);
    if (!st)
        co_return unexpected(CmdError::from(std::string(kUnreadable)));
    // Names are compared as bytes: another Unicode normalisation is another name.
    if (!st->regular || st->size != target.file.size || path.filename().string() != target.file.filename)
        co_return unexpected(CmdError::from(std::string(kNotTheOriginal)));
    client::p2p::SharedFile file{path, target.file.filename, target.file.size, std::nullopt};
    // The modification time comes from the same look at the file that confirmed its size, so the
    // two describe one state of the source.
    file.upload = client::p2p::UploadTarget{target.channel_id, target.thread_id,
                                            target.also_in_channel, st->modified};
    co_return Out(std::move(file));
}

// The restart request body; its keys in this order.
protocol::json::Value restart_body(const RestartTarget& target, const Uuid& new_offer) {
    // Written as text to fix the key order. Strings and ids pass through to_json, which supplies
    // quotes and escapes; size is a bare number, so a 5-byte file ends the text with "size":5}.
    std::string text = "{\"channel_id\":" + protocol::json::to_json(target.channel_id) +
                       ",\"filename\":" + protocol::json::to_json(target.file.filename) +
                       ",\"message_id\":" + protocol::json::to_json(target.message_id) +
                       ",\"new_offer_id\":" + protocol::json::to_json(new_offer) +
                       ",\"size\":" + std::to_string(target.file.size) + "}";
    return protocol::json::Document::parse(text).value().release();
}

} // namespace

// Sends a message with files in one of two ways. Server mode uploads everything and attaches the
// resulting ids. Otherwise the files stay here as offers in the peer-to-peer engine, the message
// lists those offers, and just the image tokens are uploaded.
boost::asio::awaitable<Answer> send_files(AppHandle& app, Call call) {
    Args a(call);
    auto channel = a.get<Uuid>("channelId");
    auto tokens = a.get<std::vector<Uuid>>("tokens");
    auto image_tokens = a.opt<std::vector<Uuid>>("imageTokens").value_or(std::vector<Uuid>{});
    auto mode = a.get<SendMode>("mode");
    auto content = a.get<std::string>("content");
    auto reply_to = a.opt<Uuid>("replyTo");
    auto thread_id = a.opt<Uuid>("threadId");
    auto also_in_channel = a.opt<bool>("alsoInChannel").value_or(false);
    if (!a)
        co_return a.failure();
    // Done before the session lookup, so an unknown token or an empty selection is reported
    // without taking the session lock.
    auto resolved = app.state.files->resolve(tokens);
    if (!resolved)
        co_return Answer::error(CmdError::from(resolved.error()));
    if (resolved->empty())
        co_return Answer::error(CmdError::from(std::string(kNothingToSend)));

    // Filled under the lock and used after it: the copy lets long uploads run without blocking
    // other commands that need the session.
    std::optional<client::ApiClient> api;
    // The sign-in this send belongs to: offers go only into its engine.
    std::shared_ptr<const void> identity;
    {
        auto slot = co_await app.state.session.lock();
        if (!*slot)
            co_return Answer::error(unauthorized());
        api = (**slot).api();
        identity = (**slot).identity();
    }
    protocol::api::CreateMessageRequest message;
    message.content = std::move(content);
    message.reply_to = reply_to;
    message.thread_id = thread_id;
    message.also_in_channel = also_in_channel;

    if (mode == SendMode::server) {
        auto ids = co_await files::upload_all(app, *api, channel, std::move(*resolved));
        if (!ids)
            co_return Answer::error(CmdError::from(ids.error()));
        message.attachment_ids = std::move(*ids);
        auto sent = co_await api->send_message(channel, message);
        if (!sent)
            co_return Answer::error(CmdError::from(sent.error()));
        // Reached after the message was accepted; the failure paths above return earlier and leave
        // the tokens usable for another try.
        app.state.files->forget(tokens);
        co_return ok(*sent);
    }

    // Image tokens are resolved apart from the files above; their ids become attachments of the
    // same message that carries the offers.
    if (!image_tokens.empty()) {
        auto images = app.state.files->resolve(image_tokens);
        if (!images)
            co_return Answer::error(CmdError::from(images.error()));
        auto ids = co_await files::upload_all(app, *api, channel, std::move(*images));
        if (!ids)
            co_return Answer::error(CmdError::from(ids.error()));
        message.attachment_ids = std::move(*ids);
    }

    // The engine is fetched under a second lock rather than with the API client, because the
    // session may have changed while the images were uploading.
    std::optional<client::p2p::P2pEngine> engine;
    Uuid user;
    {
        auto slot = co_await app.state.session.lock();
        // Another sign-in during the uploads: its engine and offers file are not ours to fill.
        if (!*slot || (**slot).identity() != identity)
            co_return Answer::error(unauthorized());
        engine = (**slot).p2p();
        user = (**slot).user_id();
    }
    std::vector<Uuid> offered;
    for (auto& [path, picked] : *resolved) {
        const Uuid offer = protocol::uuid_v4();
        client::p2p::SharedFile file{path, picked.name, picked.size, std::nullopt};
        // A failed look does not stop the offer: the file is shared without an upload target.
        if (auto st = files::stat_source(path))
            file.upload = client::p2p::UploadTarget{channel, thread_id, also_in_channel, st->modified};
        // Shared before the message goes out, so the engine already knows each offer when a reader
        // of the message asks for it.
        engine->share(offer, std::move(file));
        offered.push_back(offer);
        message.p2p_files.push_back(protocol::P2pFile{offer, picked.name, picked.content_type,
                                                      picked.size, false, std::nullopt});
    }
    auto sent = co_await api->send_message(channel, message);
    // Without the message nobody can learn of these offers, so each one shared above is taken back
    // before the error is answered.
    if (!sent) {
        for (const auto& offer : offered)
            engine->unshare(offer);
        co_return Answer::error(CmdError::from(sent.error()));
    }
    // Saved after the send succeeded, so offers rolled back above are not written by this call.
    files::persist_offers(app, user, *engine);
    app.state.files->with_staging([&](paste::Staging& staging) {
        // The staged copy of a pasted file now backs an offer: it stays on disk.
        for (const auto& token : tokens)
            staging.remove(token, true);
    });
    app.state.files->forget(image_tokens);
    app.state.files->forget(tokens);
    co_return ok(*sent);
}

// Starts a download from another user's device and answers with its transfer id. The engine is
// copied out under the lock; start_p2p_receive supplies the destination path to the callback,
// which begins the receive.
boost::asio::awaitable<Answer> p2p_receive(AppHandle& app, Call call) {
    Args a(call);
    auto owner = a.get<Uuid>("ownerId");
    auto file = a.get<protocol::P2pFile>("file");
    if (!a)
        co_return a.failure();
    std::optional<client::p2p::P2pEngine> engine;
    {
        auto slot = co_await app.state.session.lock();
        if (!*slot)
            co_return Answer::error(unauthorized());
        engine = (*slot)->p2p();
    }
    auto id = files::start_p2p_receive(app, file.filename, [&](std::filesystem::path dest) {
        return engine->receive(owner, file, std::move(dest));
    });
    if (!id)
        co_return Answer::error(CmdError::from(std::move(id).error()));
    co_return ok(*id);
}

// Lists the offer ids this device shares now. Being signed out yields an empty list, not an error.
boost::asio::awaitable<Answer> p2p_shared(AppHandle& app, Call call) {
    (void)call;
    std::vector<Uuid> ids;
    {
        auto slot = co_await app.state.session.lock();
        // Signed out, this device shares nothing.
        if (*slot)
            ids = offer_ids((*slot)->p2p().shared());
    }
    co_return ok(ids);
}

// Withdraws an offer locally first and then on the server. A failed server call therefore leaves
// the file already unshared here and remembered for a restart.
boost::asio::awaitable<Answer> p2p_unshare(AppHandle& app, Call call) {
    Args a(call);
    auto offer = a.get<Uuid>("offerId");
    if (!a)
        co_return a.failure();
    std::optional<client::ApiClient> api;
    {
        auto slot = co_await app.state.session.lock();
        if (!*slot)
            co_return Answer::error(unauthorized());
        auto& session = **slot;
        auto engine = session.p2p();
        // The matching file is moved into the withdrawn list, and the loop stops right after it.
        // An offer that is not shared here adds nothing to the list, yet the steps below still
        // run.
        for (auto& [id, file] : engine.shared()) {
            if (id != offer)
                continue;
            auto& withdrawn = session.withdrawn();
            // New entries go to the front, so the cut drops the oldest: with 100 remembered, one
            // more makes 101 and the last is removed.
            withdrawn.emplace_front(id, std::move(file));
            if (withdrawn.size() > kWithdrawnKept)
                withdrawn.resize(kWithdrawnKept);
            break;
        }
        engine.unshare(offer);
        // Under the lock, so that the file always matches the registry.
        files::persist_offers(app, session.user_id(), engine);
        // Copied so that the request below runs after the lock is released.
        api = session.api();
    }
    auto withdrawn = co_await api->withdraw_p2p_offer(offer);
    if (!withdrawn) {
        // A 404 means the server has no such offer, which is the state asked for, so it counts as
        // success. Another status, such as 403, or an error that is no server reply, is answered
        // as a failure.
        const auto* refusal = withdrawn.error().as<client::ClientError::Api>();
        if (!refusal || refusal->status != 404)
            co_return Answer::error(CmdError::from(withdrawn.error()));
    }
    co_return Answer::null();
}

// Offers a withdrawn file again under a new id: check ownership, find the source, share it,
// announce it, then update the remembered list. The session is locked anew for each step that
// needs it, since the dialog and requests between them can take long.
boost::asio::awaitable<Answer> p2p_restart(AppHandle& app, Call call) {
    Args a(call);
    auto target = a.get<RestartTarget>("target");
    if (!a)
        co_return a.failure();
    std::optional<client::p2p::SharedFile> remembered;
    std::optional<client::ApiClient> api;
    std::shared_ptr<const void> identity;
    {
        auto slot = co_await app.state.session.lock();
        if (!*slot)
            co_return Answer::error(unauthorized());
        auto& session = **slot;
        // All three must hold: the file is marked withdrawn, it belongs to the signed-in user, and
        // its old offer is not being shared at the moment.
        if (!target.file.withdrawn || target.owner_id != session.user_id() ||
            session.p2p().is_shared(target.file.offer_id))
            co_return Answer::error(CmdError::from(std::string(kOnlyOwnWithdrawn)));
        for (const auto& [id, file] : session.withdrawn())
            if (id == target.file.offer_id) {
                // Copied, not moved: the entry stays in the list until the restart is announced,
                // so a failed attempt can be repeated.
                remembered = file;
                break;
            }
        api = session.api();
        identity = session.identity();
    }
    std::optional<client::p2p::SharedFile> file;
    // A remembered source that no longer suits the target is passed over, and the user is asked to
    // pick the original.
    if (remembered && target.reusable(*remembered)) {
        file = std::move(remembered);
    } else {
        auto picked = co_await pick_source(app, target);
        if (!picked)
            co_return Answer::error(picked.error());
        // The user closed the dialog: null tells the page that nothing was restarted, where
        // success gives the new offer id.
        if (!*picked)
            co_return Answer::null();
        file = std::move(**picked);
    }
    // Asked before anything is shared, so a failure here has nothing to undo.
    auto config = co_await api->client_config();
    if (!config)
        co_return Answer::error(CmdError::from(config.error()));
    const Uuid new_offer = protocol::uuid_v4();

    std::optional<client::p2p::P2pEngine> engine;
    {
        auto slot = co_await app.state.session.lock();
        // The same sign-in must still be in place; otherwise the file would be shared through
        // another session's engine.
        if (!*slot || (**slot).identity() != identity)
            co_return Answer::error(unauthorized());
        engine = (**slot).p2p();
        engine->share(new_offer, *file);
    }
    // Starts as success; the branches below write to it just on failure.
    qz::Result<void, client::ClientError> announced;
    // With restart support the server is told to replace the old offer by the new id. Without it,
    // a new message in the same channel and thread carries the new offer.
    if (config->p2p_restart) {
        auto path = "/p2p-offers/" + protocol::to_string(target.file.offer_id) + "/restart";
        auto posted =
            co_await api->request_json("POST", path, std::nullopt, restart_body(target, new_offer));
        if (!posted)
            announced = unexpected(std::move(posted).error());
    } else {
        protocol::api::CreateMessageRequest message;
        message.thread_id = target.thread_id;
        message.also_in_channel = target.also_in_channel;
        message.p2p_files.push_back(protocol::P2pFile{new_offer, target.file.filename,
                                                      target.file.content_type, target.file.size,
                                                      false, std::nullopt});
        auto sent = co_await api->send_message(target.channel_id, message);
        if (!sent)
            announced = unexpected(std::move(sent).error());
    }
    // The new offer was shared before the announcement, so it is withdrawn from the engine again.
    if (!announced) {
        engine->unshare(new_offer);
        co_return Answer::error(CmdError::from(announced.error()));
    }

    {
        auto slot = co_await app.state.session.lock();
        if (!*slot || (**slot).identity() != identity)
            co_return Answer::error(unauthorized());
        auto& session = **slot;
        // Finds nothing to erase when the source came from the dialog and no entry was remembered.
        // Erasing and saving share one lock, so the saved state matches the session.
        std::erase_if(session.withdrawn(),
                      [&](const auto& entry) { return entry.first == target.file.offer_id; });
        files::persist_offers(app, session.user_id(), session.p2p());
    }
    co_return ok(new_offer);
}

} // namespace qz::desktop::commands

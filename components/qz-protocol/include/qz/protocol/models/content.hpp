#pragma once
// The message and content records, and the named readers that the gateway, the client core and
// the command surface call. Every record also has the engine's generic entry points
// (json::from_bytes/from_text/from_captured/from_parsed/read_arg, json::write/to_json), which
// these readers are; the named ones keep the instantiation of the big readers in one place.
// All of them are pure and keep no state: any thread may call them.

#include "qz/protocol/models/attachment.hpp"
#include "qz/protocol/models/chat_tool.hpp"
#include "qz/protocol/models/embed.hpp"
#include "qz/protocol/models/message.hpp"
#include "qz/protocol/models/saved.hpp"

#include <cstddef>
#include <string_view>
#include <vector>

namespace qz::protocol {

template <class T> using ReadResult = Result<T, json::Error>;

// ---- Whole inputs: a response body holding one value and nothing after it but whitespace ----
ReadResult<Message> message_from_bytes(std::string_view bytes);
ReadResult<std::vector<Message>> message_list_from_bytes(std::string_view bytes);
ReadResult<Attachment> attachment_from_bytes(std::string_view bytes); // an upload's answer

// ---- At a reader, inside a larger document (text and bytes are read alike) ----
// Each reads one value, object or array form, and nothing after it; errors carry the position.
ReadResult<Message> read_message_text(json::Reader& r);
ReadResult<Message> read_message_bytes(json::Reader& r);
ReadResult<std::vector<Message>> read_message_list_bytes(json::Reader& r);
ReadResult<MessageAuthor> read_message_author_text(json::Reader& r);
ReadResult<MessageAuthor> read_message_author_bytes(json::Reader& r);
ReadResult<ReplyPreview> read_reply_preview_text(json::Reader& r);
ReadResult<ReplyPreview> read_reply_preview_bytes(json::Reader& r);
ReadResult<ForwardedFrom> read_forwarded_from_text(json::Reader& r);
ReadResult<ForwardedFrom> read_forwarded_from_bytes(json::Reader& r);
ReadResult<MessageDeletion> read_message_deletion_text(json::Reader& r);
ReadResult<MessageDeletion> read_message_deletion_bytes(json::Reader& r);
ReadResult<ThreadSummary> read_thread_summary_text(json::Reader& r);
ReadResult<ThreadSummary> read_thread_summary_bytes(json::Reader& r);
ReadResult<CommandInvocation> read_command_invocation_text(json::Reader& r);
ReadResult<CommandInvocation> read_command_invocation_bytes(json::Reader& r);
ReadResult<Attachment> read_attachment_value(json::Reader& r);
ReadResult<Button> read_button_bytes(json::Reader& r);
ReadResult<std::vector<Button>> read_button_list_bytes(json::Reader& r);
ReadResult<ButtonStyle> read_button_style_text(json::Reader& r);
// The tag collection, then the variant from the collected entries; a variant's field errors
// get the position behind the tool's closing brace or bracket.
ReadResult<ChatTool> read_chat_tool_text(json::Reader& r);
ReadResult<ChatTool> read_chat_tool_bytes(json::Reader& r);

// ---- Lists: the JSON array at a reader (brackets included), or a captured / parsed array ----
// Anything but an array fails with "a sequence"; the first element that fails ends the read.
#define QZ_CONTENT_ELEMENTS_(T, name)                                                              \
    ReadResult<std::vector<T>> read_##name##_elements(json::Reader& r);                            \
    ReadResult<std::vector<T>> read_##name##_elements(const json::Value& v, json::Origin o)
QZ_CONTENT_ELEMENTS_(Attachment, attachment);
QZ_CONTENT_ELEMENTS_(P2pFile, p2p_file);
QZ_CONTENT_ELEMENTS_(Embed, embed);
QZ_CONTENT_ELEMENTS_(EmbedField, embed_field);
QZ_CONTENT_ELEMENTS_(Reaction, reaction);
QZ_CONTENT_ELEMENTS_(SavedItem, saved_item);
QZ_CONTENT_ELEMENTS_(ScheduledMessage, scheduled_message);
QZ_CONTENT_ELEMENTS_(Button, button_list);
#undef QZ_CONTENT_ELEMENTS_

// ---- Key matchers: a key's position in the record's table, or the number of fields for any
// other key (skipped with its value). Length first, then the exact bytes; never fails. ----
template <class T>
    requires json::JsonRecord<T>
std::size_t match_key(std::string_view key) {
    return json::detail::match_name(json::detail::RecordCodec<T>::keys, key);
}
inline std::size_t match_message_key(std::string_view k) { return match_key<Message>(k); }
inline std::size_t match_message_author_key(std::string_view k) { return match_key<MessageAuthor>(k); }
inline std::size_t match_attachment_key(std::string_view k) { return match_key<Attachment>(k); }
inline std::size_t match_attachment_retention_key(std::string_view k) {
    return match_key<AttachmentRetention>(k);
}
inline std::size_t match_p2p_file_key(std::string_view k) { return match_key<P2pFile>(k); }
inline std::size_t match_embed_key(std::string_view k) { return match_key<Embed>(k); }
inline std::size_t match_embed_field_key(std::string_view k) { return match_key<EmbedField>(k); }
inline std::size_t match_reaction_key(std::string_view k) { return match_key<Reaction>(k); }
inline std::size_t match_button_key(std::string_view k) { return match_key<Button>(k); }
inline std::size_t match_poll_key(std::string_view k) { return match_key<Poll>(k); }
inline std::size_t match_saved_item_key(std::string_view k) { return match_key<SavedItem>(k); }
inline std::size_t match_scheduled_message_key(std::string_view k) {
    return match_key<ScheduledMessage>(k);
}

} // namespace qz::protocol

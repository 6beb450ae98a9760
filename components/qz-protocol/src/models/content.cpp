// The named readers of the content records: the engine's codecs instantiated once, here.
#include "qz/protocol/models/content.hpp"

#include <utility>

namespace qz::protocol {

namespace {

// Reads one T from the reader's current position through the json::read overload for T. The record
// starts value-initialised, and on failure the partly filled record is dropped and only the error
// is handed back.
template <class T> Result<T, json::Error> read_at(json::Reader& r) {
    T out{};
    if (auto s = json::read(r, out); !s)
        return unexpected(std::move(s.error()));
    return out;
}

// The counterpart of read_at for a value that is already parsed. The origin is passed straight on
// to json::read, and a failure again returns the error without the partial record.
template <class T> Result<T, json::Error> read_in(const json::Value& v, json::Origin o) {
    T out{};
    if (auto s = json::read(v, o, out); !s)
        return unexpected(std::move(s.error()));
    return out;
}

} // namespace

// Takes the whole input as bytes, unlike the readers below, which continue on a Reader the caller
// owns.
Result<Message, json::Error> message_from_bytes(std::string_view bytes) {
    return json::from_bytes<Message>(bytes);
}
Result<std::vector<Message>, json::Error> message_list_from_bytes(std::string_view bytes) {
    return json::from_bytes<std::vector<Message>>(bytes);
}
Result<Attachment, json::Error> attachment_from_bytes(std::string_view bytes) {
    return json::from_bytes<Attachment>(bytes);
}

// Defines one named, non-template reader per use. T is a single macro argument, so a type with a
// comma outside parentheses, such as a map with key and value types, would be split in two and
// needs an alias first.
#define QZ_CONTENT_AT_(T, fn)                                                                      \
    Result<T, json::Error> fn(json::Reader& r) {                                                   \
        return read_at<T>(r);                                                                      \
    }
// The _text and _bytes names of a record expand to the same body, so each such pair behaves alike.
// Giving one of them different behaviour means taking it out of this list and writing it by hand.
QZ_CONTENT_AT_(Message, read_message_text)
QZ_CONTENT_AT_(Message, read_message_bytes)
QZ_CONTENT_AT_(std::vector<Message>, read_message_list_bytes)
QZ_CONTENT_AT_(MessageAuthor, read_message_author_text)
QZ_CONTENT_AT_(MessageAuthor, read_message_author_bytes)
QZ_CONTENT_AT_(ReplyPreview, read_reply_preview_text)
QZ_CONTENT_AT_(ReplyPreview, read_reply_preview_bytes)
QZ_CONTENT_AT_(ForwardedFrom, read_forwarded_from_text)
QZ_CONTENT_AT_(ForwardedFrom, read_forwarded_from_bytes)
QZ_CONTENT_AT_(MessageDeletion, read_message_deletion_text)
QZ_CONTENT_AT_(MessageDeletion, read_message_deletion_bytes)
QZ_CONTENT_AT_(ThreadSummary, read_thread_summary_text)
QZ_CONTENT_AT_(ThreadSummary, read_thread_summary_bytes)
QZ_CONTENT_AT_(CommandInvocation, read_command_invocation_text)
QZ_CONTENT_AT_(CommandInvocation, read_command_invocation_bytes)
QZ_CONTENT_AT_(Attachment, read_attachment_value)
QZ_CONTENT_AT_(Button, read_button_bytes)
QZ_CONTENT_AT_(std::vector<Button>, read_button_list_bytes)
QZ_CONTENT_AT_(ButtonStyle, read_button_style_text)
QZ_CONTENT_AT_(ChatTool, read_chat_tool_text)
QZ_CONTENT_AT_(ChatTool, read_chat_tool_bytes)
#undef QZ_CONTENT_AT_

#define QZ_CONTENT_ELEMENTS_(T, name)                                                              \
    Result<std::vector<T>, json::Error> read_##name##_elements(json::Reader& r) {                  \
        return read_at<std::vector<T>>(r);                                                         \
    }                                                                                              \
    Result<std::vector<T>, json::Error> read_##name##_elements(const json::Value& v,               \
                                                               json::Origin o) {                   \
        return read_in<std::vector<T>>(v, o);                                                      \
    }
QZ_CONTENT_ELEMENTS_(Attachment, attachment)
QZ_CONTENT_ELEMENTS_(P2pFile, p2p_file)
QZ_CONTENT_ELEMENTS_(Embed, embed)
QZ_CONTENT_ELEMENTS_(EmbedField, embed_field)
QZ_CONTENT_ELEMENTS_(Reaction, reaction)
QZ_CONTENT_ELEMENTS_(SavedItem, saved_item)
QZ_CONTENT_ELEMENTS_(ScheduledMessage, scheduled_message)
QZ_CONTENT_ELEMENTS_(Button, button_list)
#undef QZ_CONTENT_ELEMENTS_

} // namespace qz::protocol

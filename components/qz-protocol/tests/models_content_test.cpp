// The message and content records: their written form, and what is particular to each on
// every input (text, bytes, captured value, parsed document).
#include "qz/protocol/models/content.hpp"
#include "record_cases.hpp"
#include "test_data.hpp"

#include <gtest/gtest.h>
#include <initializer_list>
#include <utility>

namespace qz::protocol {
namespace {

using json::Value;

using testing::In;
using testing::kEveryInput;
using testing::run;

// A JSON object with keys replaced or added (set), appended even when present (add), removed.
struct Edit {
    // Names of keys to remove; a name that the object lacks is passed over without complaint.
    std::vector<std::string> drop = {};
    // Key and value pairs in which the value is JSON text, not plain text: a string needs its own
    // quotes, as in R"("x")", while null, 255 or a whole object is given bare.
    std::vector<std::pair<std::string, std::string>> set = {};
    // Pairs in the same form as set, but pushed at the end with no lookup. Adding "content" to a
    // message that has one gives an object with the key twice, which is how the duplicate field
    // cases are made.
    std::vector<std::pair<std::string, std::string>> add = {};
};
// Applies the three lists in a fixed order: drop, then set, then add. A key named in both drop and
// add therefore ends up at the end of the object with its new value, and one named in both set and
// add appears twice.
std::string edit(std::string_view object, const Edit& e) {
    // The object is held as a Value because its members form an ordered sequence that may repeat a
    // key. Key order matters here, since the expected outputs are compared as text.
    auto v = json::from_text<Value>(object);
    EXPECT_TRUE(v) << object;
    auto& members = v->as_object();
    // A fragment that is not valid JSON fails the running test, with the fragment in the message,
    // and stands in as a default Value so that the edit can go on.
    auto parse = [](const std::string& text) {
        auto x = json::from_text<Value>(text);
        EXPECT_TRUE(x) << text;
        return x ? *x : Value();
    };
    // Removes each member with the key, not just the first, so a "missing field" case cannot be
    // spoiled by a leftover duplicate.
    for (const auto& key : e.drop)
        std::erase_if(members, [&](const json::Member& m) { return m.key == key; });
    // A key already present keeps its place and gets the new value; a new key goes to the end, in
    // the order of the list. Expected outputs depend on this: setting "title" in the empty embed
    // leaves it first, while "retention" set on an attachment lands last, where the record writes
    // it.
    for (const auto& [key, text] : e.set) {
        // Finds the first member with the key, so if the object already repeats a key, later ones
        // keep their old value.
        auto it = std::find_if(members.begin(), members.end(),
                               [&](const json::Member& m) { return m.key == key; });
        if (it != members.end())
            it->value = parse(text);
        else
            members.push_back({key, parse(text)});
    }
    // No search for an existing key: the repeat is wanted.
    for (const auto& [key, text] : e.add)
        members.push_back({key, parse(text)});
    // The result is built from the members as they now stand, so a repeated key has to come out
    // twice, or the duplicate cases would test an ordinary object.
    std::string out;
    json::write_value(out, *v);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Message

constexpr const char* kId = "\"018f2b6c-7a10-7c3d-9e21-5a6b7c8d9e0f\"";
// Fourteen of the message's 23 keys, those without which reading fails. The nine others are absent
// on purpose. The creation time has a +09:00 offset so that each case also checks the change to
// UTC: 09:30 there is 00:30Z in kMinimalOut.
constexpr const char* kMinimal =
    R"({"id":"018f2b6c-7a10-7c3d-9e21-5a6b7c8d9e0f","channel_id":"018f2b6c-0000-7000-8000-00000000c0de",)"
    R"("author":{"name":"김민지","is_bot":false},"content":"안녕하세요","embeds":[],"mentions":[],)"
    R"("mention_everyone":false,"attachments":[],"p2p_files":[],"created_at":"2024-05-01T09:30:00+09:00",)"
    R"("also_in_channel":false,"reactions":[],"mention_here":false,"buttons":[]})";
// kMinimal written back: every optional key null, "forwarded_from" and "chat_tool" left out.
constexpr const char* kMinimalOut =
    R"({"id":"018f2b6c-7a10-7c3d-9e21-5a6b7c8d9e0f","channel_id":"018f2b6c-0000-7000-8000-00000000c0de",)"
    R"("author":{"user_id":null,"webhook_id":null,"name":"김민지","avatar_url":null,"is_bot":false},)"
    R"("content":"안녕하세요","embeds":[],"mentions":[],"mention_everyone":false,"reply_to":null,)"
    R"("attachments":[],"p2p_files":[],"created_at":"2024-05-01T00:30:00Z","edited_at":null,)"
    R"("thread_id":null,"also_in_channel":false,"thread":null,"reactions":[],"mention_here":false,)"
    R"("buttons":[],"command":null,"deleted":null,"reply_preview":null})";
// The array form's first 19 elements ("id" to "command").
constexpr const char* kMinimalArray19 =
    R"(["018f2b6c-7a10-7c3d-9e21-5a6b7c8d9e0f","018f2b6c-0000-7000-8000-00000000c0de",)"
    R"({"name":"김민지","is_bot":false},"안녕하세요",[],[],false,null,[],[],)"
    R"("2024-05-01T09:30:00+09:00",null,null,false,null,[],false,[],null)";

// Closes the 19 element array after adding further elements. A non-empty tail must begin with its
// own comma: ",null" gives 20 elements, and ",null,null,null,null" gives the full 23.
std::string array_form(const std::string& tail) {
    return kMinimalArray19 + tail + "]";
}
// A message input that differs from the minimal one by the given edit, so a case shows just the
// keys it is about.
std::string minimal_with(const Edit& e) {
    return edit(kMinimal, e);
}
// The matching expected output. New keys are appended after "reply_preview", which is where the
// two optional trailing keys belong; with both added, "forwarded_from" has to be listed before
// "chat_tool".
std::string out_with(const Edit& e) {
    return edit(kMinimalOut, e);
}

// Uses two stored files, the input and its written form, in place of inline text. Writing must be
// stable: reading the written form and writing it again gives the same text, on each kind of
// input.
TEST(ContentMessage, EverythingItCarriesRoundTrips) {
    const std::string input = test::read_golden("content_message_full.json");
    const std::string want = test::read_golden("content_message_full.out.json");
    for (In in : kEveryInput) {
        EXPECT_EQ(run<Message>(in, input), want);
        // the written form reads back to itself
        EXPECT_EQ(run<Message>(in, want), want);
    }
    // Goes through the bytes entry point to get at the record itself. The copy must compare equal,
    // and its chat tool must be a poll with version 7; std::get would throw if the variant held a
    // ladder.
    auto m = message_from_bytes(input);
    // An ASSERT, since the lines below dereference the result and must not run on an error.
    ASSERT_TRUE(m) << m.error().to_string();
    auto copy = *m;
    EXPECT_EQ(copy, *m);
    ASSERT_TRUE(copy.chat_tool.has_value());
    EXPECT_EQ(std::get<Poll>(*copy.chat_tool).version, 7u);
}

TEST(ContentMessage, ObjectForm) {
    // The nine optional keys sent as explicit nulls. They have to give the same output as leaving
    // them out, so null and absent are one state for these keys, including the two that are
    // dropped from the written form.
    const std::string nine_nulls = minimal_with({.set = {{"reply_to", "null"},
                                                         {"edited_at", "null"},
                                                         {"thread_id", "null"},
                                                         {"thread", "null"},
                                                         {"command", "null"},
                                                         {"deleted", "null"},
                                                         {"reply_preview", "null"},
                                                         {"forwarded_from", "null"},
                                                         {"chat_tool", "null"}}});
    // The input names "chat_tool" before "forwarded_from", the reverse of the written order, which
    // shows that output follows the record's declaration and not the order in which keys arrived.
    const std::string forwarded_poll = minimal_with(
        {.set = {{"chat_tool", R"({"kind":"ladder","title":"T","players":[],"rows":[]})"},
                 {"forwarded_from",
                  R"({"author_name":"이도윤","created_at":"2024-04-30T15:00:00Z"})"}}});
    // How to read a case: the input, then the expected result. One result holds for the four
    // inputs. With three, they are for text and bytes, for a captured value, and for a parsed
    // document; with two, the second covers both in-memory forms. A repeated "content" shows why
    // they differ: text and captured value refuse it, while the document has kept the last value,
    // "again". Expected errors here have no line and column.
    testing::check_cases<Message>({
        {kMinimal, kMinimalOut},
        {nine_nulls, kMinimalOut},
        // present, the two left-out keys follow "reply_preview", "chat_tool" last
        {forwarded_poll,
         out_with(
             {.add = {{"forwarded_from",
                       R"({"author_name":"이도윤","created_at":"2024-04-30T15:00:00Z"})"},
                      {"chat_tool", R"({"kind":"ladder","title":"T","players":[],"rows":[]})"}}})},
        // keys the record does not know are skipped
        {minimal_with({.add = {{"pinned", R"({"by":[1,{"x":null}]})"}}}), kMinimalOut},
        {minimal_with({.set = {{"content", R"("")"}}}), out_with({.set = {{"content", R"("")"}}})},
        // every list and flag is required; the first absent in declaration order is named
        {minimal_with({.drop = {"mention_here"}}), "ERR: missing field `mention_here`"},
        {minimal_with({.drop = {"buttons"}}), "ERR: missing field `buttons`"},
        {minimal_with({.drop = {"reactions"}}), "ERR: missing field `reactions`"},
        {minimal_with({.drop = {"embeds", "author"}}), "ERR: missing field `author`"},
        {minimal_with({.drop = {"mention_here", "mention_everyone"}}),
         "ERR: missing field `mention_everyone`"},
        {minimal_with({.drop = {"content"}, .add = {{"Content", R"("x")"}}}),
         "ERR: missing field `content`"},
        {minimal_with({.add = {{"content", R"("again")"}}}), "ERR: duplicate field `content`",
         "ERR: duplicate field `content`", out_with({.set = {{"content", R"("again")"}}})},
        {minimal_with({.set = {{"content", "null"}}}),
         "ERR: invalid type: null, expected a string"},
        {minimal_with({.set = {{"mention_here", "null"}}}),
         "ERR: invalid type: null, expected a boolean"},
        {minimal_with({.set = {{"author", "null"}}}),
         "ERR: invalid type: null, expected struct MessageAuthor"},
        {R"("hello")", R"(ERR: invalid type: string "hello", expected struct Message)"},
        {"5", "ERR: invalid type: integer `5`, expected struct Message"},
        {"null", "ERR: invalid type: null, expected struct Message"},
    });
}

// An error inside a nested record becomes the error of the whole message, with the inner text
// unchanged and no path to the outer key added.
TEST(ContentMessage, NestedRecordsFailTheMessage) {
    // Puts the given JSON in place of the author, which stays the third key.
    auto author = [](const char* a) {
        return minimal_with({.set = {{"author", a}}});
    };
    // Splices the count in as raw text, so a case can give numbers that a u32 parameter could not
    // hold, such as 4294967296, -1 or 1.5.
    auto thread = [](const char* count) {
        return minimal_with(
            {.set = {{"thread",
                      std::string(R"({"reply_count":)") + count +
                          R"(,"last_reply_at":"2024-05-01T00:00:00Z","participant_ids":[]})"}}});
    };
    // The count cases sit on the u32 limit: 4294967295 passes and one more is an invalid value,
    // whereas 1.5 is an invalid type. The two forms also differ in what may be absent:
    // "deleted_by" can be left out of an object and is then written as null, but a one element
    // array for the same record fails, because the second position must be present.
    testing::check_cases<Message>({
        {author(R"({"name":"x"})"), "ERR: missing field `is_bot`"},
        {author(R"({"name":"x","is_bot":1})"),
         "ERR: invalid type: integer `1`, expected a boolean"},
        {author(R"({"user_id":null,"user_id":null,"name":"x","is_bot":true})"),
         "ERR: duplicate field `user_id`", "ERR: duplicate field `user_id`",
         out_with(
             {.set =
                  {{"author",
                    R"({"user_id":null,"webhook_id":null,"name":"x","avatar_url":null,"is_bot":true})"}}})},
        {author(R"([null,null,"x",null])"),
         "ERR: invalid length 4, expected struct MessageAuthor with 5 elements"},
        {author(R"([null,null,"x",null,true])"),
         out_with(
             {.set =
                  {{"author",
                    R"({"user_id":null,"webhook_id":null,"name":"x","avatar_url":null,"is_bot":true})"}}})},
        {thread("4294967295"),
         out_with(
             {.set =
                  {{"thread",
                    R"({"reply_count":4294967295,"last_reply_at":"2024-05-01T00:00:00Z","participant_ids":[]})"}}})},
        {thread("4294967296"), "ERR: invalid value: integer `4294967296`, expected u32"},
        {thread("-1"), "ERR: invalid value: integer `-1`, expected u32"},
        {thread("1.5"), "ERR: invalid type: floating point `1.5`, expected u32"},
        {minimal_with(
             {.set = {{"thread", R"({"reply_count":1,"last_reply_at":"2024-05-01T00:00:00Z"})"}}}),
         "ERR: missing field `participant_ids`"},
        {minimal_with({.set = {{"reply_preview", R"([null,"a","b"])"}}}),
         "ERR: invalid length 3, expected struct ReplyPreview with 4 elements"},
        {minimal_with({.set = {{"reply_preview", R"({"author_name":"a"})"}}}),
         "ERR: missing field `excerpt`"},
        {minimal_with({.set = {{"forwarded_from", R"({"author_name":"a"})"}}}),
         "ERR: missing field `created_at`"},
        {minimal_with({.set = {{"deleted", R"(["2024-05-01T00:00:00Z"])"}}}),
         "ERR: invalid length 1, expected struct MessageDeletion with 2 elements"},
        {minimal_with({.set = {{"deleted", R"({"deleted_at":"2024-05-01T09:00:00+09:00"})"}}}),
         out_with(
             {.set = {{"deleted", R"({"deleted_at":"2024-05-01T00:00:00Z","deleted_by":null})"}}})},
        {minimal_with({.set = {{"command", R"({"user_id":"nope","text":"/x"})"}}}),
         "ERR: UUID parsing failed: invalid character: found `n` at 1"},
        {minimal_with({.set = {{"reactions", R"([{"emoji":"👍","count":-1,"user_ids":[]}])"}}}),
         "ERR: invalid value: integer `-1`, expected u32"},
        {minimal_with({.set = {{"embeds", R"([{"fields":[{"name":"a"}]}])"}}}),
         "ERR: missing field `value`"},
        {minimal_with({.set = {{"buttons", R"([{"label":"a","style":"Primary"}])"}}}),
         "ERR: unknown variant `Primary`, expected one of `default`, `primary`, `danger`"},
        {minimal_with({.set = {{"chat_tool", R"({"title":"T"})"}}}), "ERR: missing field `kind`"},
    });
}

// Elements are matched to fields by position. The first 19 must be there; the last four,
// "deleted", "reply_preview", "forwarded_from" and "chat_tool", may be cut off from the end and
// then count as absent.
TEST(ContentMessage, ArrayForm) {
    // A chat tool as an array, with its tag as the first element. Put behind three nulls it is
    // element 23, the "chat_tool" position, and is written back in object form.
    const std::string ladder = R"(["ladder","T",["a","b"],[[1,2],[3]]])";
    // A 24th element fails with a different text for each input kind, hence the three results. The
    // case with rfind cuts the array at its last comma, which drops the null for "command" and
    // leaves 18 elements, one fewer than needed.
    testing::check_cases<Message>({
        {array_form(""), kMinimalOut},
        {array_form(",null"), kMinimalOut},
        {array_form(",null,null"), kMinimalOut},
        {array_form(",null,null,null"), kMinimalOut},
        {array_form(",null,null,null," + ladder),
         out_with(
             {.add =
                  {{"chat_tool",
                    R"({"kind":"ladder","title":"T","players":["a","b"],"rows":[[1,2],[3]]})"}}})},
        {array_form(",null,null,null,null,1"), "ERR: trailing characters",
         "ERR: invalid length 24, expected 23 elements in sequence",
         "ERR: invalid length 24, expected fewer elements in array"},
        {std::string(kMinimalArray19).substr(0, std::string(kMinimalArray19).rfind(',')) + "]",
         "ERR: invalid length 18, expected struct Message with 23 elements"},
        {R"(["018f2b6c-7a10-7c3d-9e21-5a6b7c8d9e0f","018f2b6c-0000-7000-8000-00000000c0de",{"name":"a","is_bot":false},"",[],[],false])",
         "ERR: invalid length 7, expected struct Message with 23 elements"},
        {"[]", "ERR: invalid length 0, expected struct Message with 23 elements"},
    });
}

// Lists may mix the object and array forms of a message. A single bad element fails the whole
// list: the case with a good message followed by one without "id" gives an error, not a list of
// one.
TEST(ContentMessage, Lists) {
    // Used as the second element, so that the failure comes after a message that reads well.
    const std::string no_id = minimal_with({.drop = {"id"}});
    testing::check_cases<std::vector<Message>>({
        {"[]", "[]"},
        {std::string("[") + kMinimal + "," + array_form("") + "]",
         std::string("[") + kMinimalOut + "," + kMinimalOut + "]"},
        {std::string("[") + kMinimal + "," + no_id + "]", "ERR: missing field `id`"},
        {kMinimal, "ERR: invalid type: map, expected a sequence"},
        {"null", "ERR: invalid type: null, expected a sequence"},
    });
    // The bytes entry points take exactly one document. Whitespace before and after it is allowed,
    // including a line break.
    EXPECT_TRUE(message_list_from_bytes(" [] \n"));
    // The second "[" is what the error points at: it is the fourth character, after the two
    // brackets and the space.
    EXPECT_EQ(message_list_from_bytes("[] []").error().to_string(),
              "trailing characters at line 1 column 4");
    // Compares the bare message without position, as the column would depend on the length of
    // kMinimal.
    EXPECT_EQ(message_from_bytes(std::string(kMinimal) + " x").error().message,
              "trailing characters");
    // Space, carriage return, line feed and tab after the object are not trailing characters.
    EXPECT_TRUE(message_from_bytes(std::string(kMinimal) + " \r\n\t"));
}

// ---------------------------------------------------------------------------------------------
// Attachments and file offers

constexpr const char* kAtt =
    R"({"id":"018f2b6c-2222-7000-8000-000000000001","filename":"회의록.pdf","content_type":"application/pdf","size":12})";
// An attachment with the edit applied. kAtt has no "retention", so setting it appends it as the
// fifth key, which is also its place in the output.
std::string att(const Edit& e) {
    return edit(kAtt, e);
}

// An absent or null "retention" is left out of the output altogether, unlike most optional keys of
// a message, which are written as null.
TEST(ContentAttachment, RetentionIsLeftOutWhenAbsent) {
    // The four required elements with the bracket left open, so that each case can close the array
    // or add a fifth element first.
    const std::string four =
        R"(["018f2b6c-2222-7000-8000-000000000001","회의록.pdf","application/pdf",12)";
    // The written form of the retention. The inputs give 09:00+09:00 for the same instant, so the
    // output also proves the change to 00:00Z.
    const char* kept = R"({"expires_at":"2024-06-01T00:00:00Z","extensions":255})";
    // The number cases mark the edges of the types: "extensions" takes 255 but not 256 or -1, and
    // "size" takes 0 and 18446744073709551615, the largest u64. A number written with a point or
    // an exponent is refused even when it is whole: 1.0 is a floating point, and 1e3 is reported
    // as 1000.0. Keys are case sensitive, so "Size" does not supply "size", and with two fields
    // missing the one declared first is named.
    testing::check_cases<Attachment>({
        {kAtt, kAtt},
        {att({.set = {{"retention", "null"}}}), kAtt},
        {four + "]", kAtt},
        {four + ",null]", kAtt},
        {four + R"(,["2024-06-01T09:00:00+09:00",255]])", att({.set = {{"retention", kept}}})},
        {att({.set = {{"retention",
                       R"({"extensions":255,"expires_at":"2024-06-01T09:00:00+09:00"})"}}}),
         att({.set = {{"retention", kept}}})},
        {R"(["018f2b6c-2222-7000-8000-000000000001","a","b"])",
         "ERR: invalid length 3, expected struct Attachment with 5 elements"},
        {att({.set = {{"retention", "{}"}}}), "ERR: missing field `expires_at`"},
        {att({.set = {{"retention", R"("soon")"}}}),
         R"(ERR: invalid type: string "soon", expected struct AttachmentRetention)"},
        {att({.set = {{"retention", R"({"expires_at":"2024-06-01T00:00:00Z","extensions":256})"}}}),
         "ERR: invalid value: integer `256`, expected u8"},
        {att({.set = {{"retention", R"({"expires_at":"2024-06-01T00:00:00Z","extensions":-1})"}}}),
         "ERR: invalid value: integer `-1`, expected u8"},
        {att({.set = {{"size", "18446744073709551615"}}}),
         att({.set = {{"size", "18446744073709551615"}}})},
        {att({.set = {{"size", "0"}}}), att({.set = {{"size", "0"}}})},
        {att({.set = {{"size", "-1"}}}), "ERR: invalid value: integer `-1`, expected u64"},
        {att({.set = {{"size", "1.5"}}}), "ERR: invalid type: floating point `1.5`, expected u64"},
        {att({.set = {{"size", "1.0"}}}), "ERR: invalid type: floating point `1.0`, expected u64"},
        {att({.set = {{"size", "1e3"}}}),
         "ERR: invalid type: floating point `1000.0`, expected u64"},
        {att({.drop = {"size"}, .add = {{"Size", "12"}}}), "ERR: missing field `size`"},
        {att({.drop = {"filename", "size"}}), "ERR: missing field `filename`"},
    });
    // A second JSON value after the attachment is an error, whereas a closing line break is
    // accepted.
    EXPECT_EQ(attachment_from_bytes(std::string(kAtt) + " {}").error().message,
              "trailing characters");
    EXPECT_TRUE(attachment_from_bytes(std::string(kAtt) + "\n"));
}

constexpr const char* kOffer =
    R"({"offer_id":"018f2b6c-3333-7000-8000-000000000001","filename":"영상.mp4","content_type":"video/mp4","size":7})";

// The two optional keys behave differently. "withdrawn" has a default of false, is written out
// even when it was not sent, and refuses null; "cloud_attachment_id" takes null as absent and is
// then left out of the output.
TEST(ContentP2pFile, WithdrawnDefaultsAndCloudIdIsLeftOut) {
    // The expected output when neither optional key is given: the input with "withdrawn" added
    // behind "size".
    const std::string out = edit(kOffer, {.add = {{"withdrawn", "false"}}});
    const std::string cloud = R"("018f2b6c-2222-7000-8000-000000000001")";
    // In the third case the input has the cloud id before "withdrawn" and the output has them the
    // other way round, in declared order. The array form may stop after four elements; with three,
    // "size" has no value and the read fails.
    testing::check_cases<P2pFile>({
        {kOffer, out},
        {edit(kOffer, {.set = {{"cloud_attachment_id", "null"}}}), out},
        {edit(kOffer, {.set = {{"cloud_attachment_id", cloud}, {"withdrawn", "true"}}}),
         edit(kOffer, {.add = {{"withdrawn", "true"}, {"cloud_attachment_id", cloud}}})},
        {R"(["018f2b6c-3333-7000-8000-000000000001","영상.mp4","video/mp4",7])", out},
        {R"(["018f2b6c-3333-7000-8000-000000000001","영상.mp4","video/mp4",7,false,)" + cloud + "]",
         edit(kOffer, {.add = {{"withdrawn", "false"}, {"cloud_attachment_id", cloud}}})},
        {R"(["018f2b6c-3333-7000-8000-000000000001","영상.mp4","video/mp4"])",
         "ERR: invalid length 3, expected struct P2pFile with 6 elements"},
        {edit(kOffer, {.set = {{"withdrawn", "null"}}}),
         "ERR: invalid type: null, expected a boolean"},
        {edit(kOffer, {.set = {{"cloud_attachment_id", "7"}}}),
         "ERR: invalid type: integer `7`, expected a formatted UUID string"},
    });
}

// Covers the records as named arguments of a command, where an error is wrapped in a text that
// names both the argument and the command.
TEST(ContentRecordArguments, DownloadAndReceive) {
    // One document with three arguments: an attachment without its "size", a valid attachment in
    // array form, and a complete file offer.
    auto doc =
        json::Document::parse(std::string(R"({"attachment":)") + att({.drop = {"size"}}) +
                              R"(,"arr":["018f2b6c-2222-7000-8000-000000000001","a","b",1],)" +
                              R"("file":)" + edit(kOffer, {.add = {{"withdrawn", "false"}}}) + "}");
    ASSERT_TRUE(doc);
    // The argument is there but the record is bad, so the record's own error follows the prefix.
    EXPECT_EQ(json::read_arg<Attachment>(*doc, "download_attachment", "attachment").error(),
              "invalid args `attachment` for command `download_attachment`: missing field `size`");
    // The argument itself is absent. The error then speaks of a missing required key, not of a
    // missing field, and the two must stay distinct.
    EXPECT_EQ(
        json::read_arg<Attachment>(*doc, "download_attachment", "absent").error(),
        "invalid args `absent` for command `download_attachment`: command download_attachment "
        "missing required key absent");
    // Array form works for arguments too: the fourth element, 1, becomes the size, and the missing
    // fifth leaves the retention absent.
    EXPECT_EQ(json::read_arg<Attachment>(*doc, "download_attachment", "arr")->size, 1u);
    auto file = json::read_arg<P2pFile>(*doc, "p2p_receive", "file");
    ASSERT_TRUE(file) << file.error();
    // The offer was sent without a cloud id, so the optional has to be empty.
    EXPECT_FALSE(file->cloud_attachment_id);
}

// ---------------------------------------------------------------------------------------------
// Embeds

constexpr const char* kEmptyEmbed =
    R"({"title":null,"description":null,"url":null,"color":null,"author_name":null,"fields":[],)"
    R"("footer":null,"image_url":null,"timestamp":null})";
// The expected output for an embed. kEmptyEmbed already holds the nine keys, so set replaces
// values in place and the written order is kept.
std::string embed_out(const Edit& e) {
    return edit(kEmptyEmbed, e);
}

// An embed can be read from nothing at all, as {} or []. A default applies to an absent key, not
// to a null one: "fields" may be left out but null is refused, while the keys that default to null
// accept it.
TEST(ContentEmbed, EveryKeyHasADefault) {
    // A color of 0 is a value and must not turn into null. The timestamp is kept as free text, so
    // a phrase that is no date comes back unchanged, yet the number 5 is refused because it is not
    // a string. A first "title" of null still counts as seen, so the second one is a duplicate for
    // text and captured value; the document keeps "a".
    testing::check_cases<Embed>({
        {"{}", kEmptyEmbed},
        {"[]", kEmptyEmbed},
        {R"(["제목"])", embed_out({.set = {{"title", R"("제목")"}}})},
        {R"({"fields":[]})", kEmptyEmbed},
        {R"({"fields":null})", "ERR: invalid type: null, expected a sequence"},
        {R"({"color":255})", embed_out({.set = {{"color", "255"}}})},
        {R"({"color":0})", embed_out({.set = {{"color", "0"}}})},
        {R"({"color":4294967295})", embed_out({.set = {{"color", "4294967295"}}})},
        {R"({"color":4294967296})", "ERR: invalid value: integer `4294967296`, expected u32"},
        {R"({"color":-1})", "ERR: invalid value: integer `-1`, expected u32"},
        {R"({"color":1.5})", "ERR: invalid type: floating point `1.5`, expected u32"},
        {R"({"color":"#fff"})", R"(ERR: invalid type: string "#fff", expected u32)"},
        {R"({"timestamp":"어제 오후 3시"})",
         embed_out({.set = {{"timestamp", R"("어제 오후 3시")"}}})},
        {R"({"timestamp":5})", "ERR: invalid type: integer `5`, expected a string"},
        {R"({"title":null,"title":"a"})", "ERR: duplicate field `title`",
         "ERR: duplicate field `title`", embed_out({.set = {{"title", R"("a")"}}})},
        {R"({"thumbnail":{"url":"x"}})", kEmptyEmbed},
        {R"([null,null,null,null,null,[],null,null,null,null])", "ERR: trailing characters",
         "ERR: invalid length 10, expected 9 elements in sequence",
         "ERR: invalid length 10, expected fewer elements in array"},
        {R"("card")", R"(ERR: invalid type: string "card", expected struct Embed)"},
    });
}

// Of the three parts just "inline" has a default, false. It may be left out of the object or cut
// off the array, but an explicit null is not a boolean and fails.
TEST(ContentEmbed, Fields) {
    // The output with the default filled in, shared by the object and array inputs that do not
    // mention "inline".
    const char* off = R"({"name":"담당","value":"김민지","inline":false})";
    testing::check_cases<EmbedField>({
        {R"({"name":"담당","value":"김민지"})", off},
        {R"(["담당","김민지"])", off},
        {R"(["담당","김민지",true])", R"({"name":"담당","value":"김민지","inline":true})"},
        {R"(["담당"])", "ERR: invalid length 1, expected struct EmbedField with 3 elements"},
        {"[]", "ERR: invalid length 0, expected struct EmbedField with 3 elements"},
        {R"(["a","b",true,1])", "ERR: trailing characters",
         "ERR: invalid length 4, expected 3 elements in sequence",
         "ERR: invalid length 4, expected fewer elements in array"},
        {R"({"value":"x"})", "ERR: missing field `name`"},
        {R"({"name":"x"})", "ERR: missing field `value`"},
        {"{}", "ERR: missing field `name`"},
        {R"({"name":"a","value":"b","inline":null})",
         "ERR: invalid type: null, expected a boolean"},
        {"true", "ERR: invalid type: boolean `true`, expected struct EmbedField"},
    });
}

// ---------------------------------------------------------------------------------------------
// Reactions and buttons

TEST(ContentReaction, CountAndUsersAsSent) {
    // One user id, used twice in the list below.
    const char* u = "018f2b6c-1111-7000-8000-000000000001";
    // The count says 5 while the list holds two equal ids. It has to come back untouched: the
    // count is not checked against the list, and repeated ids are not merged.
    const std::string two =
        std::string(R"({"emoji":"👍","count":5,"user_ids":[")") + u + R"(",")" + u + R"("]})";
    // The three parts are all required in both forms. An empty list and a count of 0 are fine, but
    // null in place of the list is not.
    testing::check_cases<Reaction>({
        {R"({"emoji":"👍","count":0,"user_ids":[]})", R"({"emoji":"👍","count":0,"user_ids":[]})"},
        {two, two},
        {R"(["👍",0,[]])", R"({"emoji":"👍","count":0,"user_ids":[]})"},
        {R"(["👍",0])", "ERR: invalid length 2, expected struct Reaction with 3 elements"},
        {R"({"emoji":"👍","count":0})", "ERR: missing field `user_ids`"},
        {R"({"emoji":"👍","count":4294967296,"user_ids":[]})",
         "ERR: invalid value: integer `4294967296`, expected u32"},
        {R"({"emoji":"👍","count":1,"user_ids":null})",
         "ERR: invalid type: null, expected a sequence"},
    });
}

constexpr const char* kOkButton =
    R"({"action_id":"","label":"OK","style":"default","value":null,"url":null,"confirm":null})";
// The expected output for a button, made by replacing values in the form where everything but the
// label is at its default.
std::string button_out(const Edit& e) {
    return edit(kOkButton, e);
}
// Takes raw JSON for the style, so the caller supplies the quotes of a string and can just as well
// pass an object, a number or null.
std::string with_style(const char* style) {
    return std::string(R"({"label":"OK","style":)") + style + "}";
}

// Only the label is required; the action id defaults to an empty string, the style to "default"
// and the rest to null.
TEST(ContentButton, DefaultsInBothForms) {
    // The length in an array error is the first position that has neither a value nor a default.
    // For [] the action id falls back to its default and the label, position 1, cannot, so []
    // reports length 1 just as ["a"] does.
    testing::check_cases<Button>({
        {R"({"label":"OK"})", kOkButton},
        {R"({"label":"OK","extra":1})", kOkButton},
        {R"({"action_id":"a"})", "ERR: missing field `label`"},
        {R"(["a","OK"])", button_out({.set = {{"action_id", R"("a")"}}})},
        {R"(["a","OK","danger",null,"https://x.example"])",
         button_out({.set = {{"action_id", R"("a")"},
                             {"style", R"("danger")"},
                             {"url", R"("https://x.example")"}}})},
        {"[]", "ERR: invalid length 1, expected struct Button with 6 elements"},
        {R"(["a"])", "ERR: invalid length 1, expected struct Button with 6 elements"},
        {R"(["a","OK","default",null,null,null,1])", "ERR: trailing characters",
         "ERR: invalid length 7, expected 6 elements in sequence",
         "ERR: invalid length 7, expected fewer elements in array"},
        {R"({"label":"OK","url":null})", kOkButton},
        {R"({"label":null})", "ERR: invalid type: null, expected a string"},
    });
}

// A style may be the plain name or an object with the name as its single key and null as the
// value. Names are case sensitive in both forms.
TEST(ContentButton, StyleFormsDifferByInput) {
    const std::string danger = button_out({.set = {{"style", R"("danger")"}}});
    // The text for an object with no key or with two, when read from memory. Text and bytes give
    // "expected value" instead, so these cases need two results.
    const std::string single_key = "ERR: invalid value: map, expected map with a single key";
    testing::check_cases<Button>({
        {with_style(R"("danger")"), danger},
        {with_style(R"({"danger":null})"), danger},
        // an empty object as the value: only a captured value takes it
        {with_style(R"({"danger":{}})"), "ERR: invalid type: map, expected unit", danger,
         "ERR: invalid type: map, expected unit"},
        {with_style(R"({"danger":null,"primary":null})"), "ERR: expected value", single_key},
        {with_style("{}"), "ERR: expected value", single_key},
        {with_style("null"), "ERR: expected value",
         "ERR: invalid type: null, expected string or map"},
        {with_style("1"), "ERR: expected value",
         "ERR: invalid type: integer `1`, expected string or map"},
        {with_style("[]"), "ERR: expected value",
         "ERR: invalid type: sequence, expected string or map"},
        {with_style(R"("Primary")"),
         "ERR: unknown variant `Primary`, expected one of `default`, `primary`, `danger`"},
        {with_style(R"({"Danger":null})"),
         "ERR: unknown variant `Danger`, expected one of `default`, `primary`, `danger`"},
    });
}

// ---------------------------------------------------------------------------------------------
// Chat tools

constexpr const char* kPollOut =
    R"({"kind":"poll","title":"점심","options":["국밥","냉면","김밥"],"multiple":false,"anonymous":true,)"
    R"("deadline":null,"closed":false,"participants":3,"counts":[],"version":2})";
// The fields of a poll without braces, tag or deadline, so that a case can place the tag before or
// behind them. The absent deadline is optional and shows as null in kPollOut.
constexpr const char* kPollFields =
    R"("title":"점심","options":["국밥","냉면","김밥"],"multiple":false,"anonymous":true,)"
    R"("closed":false,"participants":3,"counts":[],"version":2)";
// Wraps the fields in braces with more members on either side. The commas are the caller's: before
// must end with one and after must begin with one, unless they are empty.
std::string poll(const std::string& before, const std::string& after = "") {
    return "{" + before + kPollFields + after + "}";
}
// The written form of a ladder, tag first, expected from inputs with the tag in other places and
// from the array form.
constexpr const char* kLadderOut =
    R"({"kind":"ladder","title":"T","players":["a","b"],"rows":[[1,2],[3]]})";

// The tag decides which fields apply, yet it may come last, so fields read before it have to be
// held until it is known.
TEST(ContentChatTool, TagAnywhereWrittenFirst) {
    // Keys that the chosen kind does not have are skipped, even when the other kind has them:
    // "players" belongs to a ladder and is ignored in a poll. The deadline is changed to UTC,
    // 18:00+09:00 to 09:00Z, and 255 is the largest number a row can hold.
    testing::check_cases<ChatTool>({
        {poll(R"("kind":"poll",)"), kPollOut},
        {poll("", R"(,"kind":"poll")"), kPollOut},
        {poll(R"("prizes":["x"],"players":["a"],)", R"(,"kind":"poll","deadline":null)"), kPollOut},
        {poll(R"("kind":"poll","deadline":"2024-05-01T18:00:00+09:00",)"),
         edit(kPollOut, {.set = {{"deadline", R"("2024-05-01T09:00:00Z")"}}})},
        {R"({"rows":[[1,2],[3]],"kind":"ladder","title":"T","players":["a","b"]})", kLadderOut},
        {R"(["ladder","T",["a","b"],[[1,2],[3]]])", kLadderOut},
        {R"({"kind":"ladder","title":"T","players":[],"rows":[[255]]})",
         R"({"kind":"ladder","title":"T","players":[],"rows":[[255]]})"},
    });
}

// Errors of the tag come in their own wording, and field errors follow once the kind is known.
TEST(ContentChatTool, ErrorsAndTheirInputs) {
    // A full set of ladder fields without tag or opening brace but with no closing brace either,
    // so cases can put a missing, repeated or numeric tag in front.
    const std::string ladder_fields = R"("title":"T","players":["a","b"],"rows":[[1,2],[3]])";
    // From memory the tag may be an index, and 1 is the ladder; 2 is out of range, and -1 is not
    // taken as an index. Array lengths leave out the tag: ["ladder","T",["a"]] has length 2. With
    // "participants" sent twice, text and captured value stop at the repeat, while the document
    // has kept just the last value, 4294967296, and so fails on its range.
    testing::check_cases<ChatTool>({
        {R"({"kind":"poll"})", "ERR: missing field `title`"},
        {R"({"kind":"ladder","title":"T","players":[]})", "ERR: missing field `rows`"},
        {poll(R"("kind":"poll",)", R"(,"title":"again")"), "ERR: duplicate field `title`",
         "ERR: duplicate field `title`", edit(kPollOut, {.set = {{"title", R"("again")"}}})},
        {R"({"kind":"poll","version":1})", "ERR: missing field `title`"},
        {R"({"kind":"poll","title":"a","options":[],"multiple":true,"anonymous":true,"closed":true,"participants":0,"counts":[]})",
         "ERR: missing field `version`"},
        {"{" + ladder_fields + "}", "ERR: missing field `kind`"},
        {"[]", "ERR: missing field `kind`"},
        {R"({"kind":"ladder","kind":"ladder",)" + ladder_fields + "}",
         "ERR: duplicate field `kind`", "ERR: duplicate field `kind`", kLadderOut},
        {R"({"kind":"Poll"})", "ERR: unknown variant `Poll`, expected `poll` or `ladder`"},
        {R"({"kind":null})", "ERR: invalid type: null, expected variant identifier"},
        {R"({"kind":true})", "ERR: invalid type: boolean `true`, expected variant identifier"},
        // a variant index only from memory
        {R"({"kind":1,)" + ladder_fields + "}",
         "ERR: invalid type: integer `1`, expected variant identifier", kLadderOut},
        {R"({"kind":2})", "ERR: invalid type: integer `2`, expected variant identifier",
         "ERR: invalid value: integer `2`, expected variant index 0 <= i < 2"},
        {R"({"kind":-1})", "ERR: invalid type: integer `-1`, expected variant identifier"},
        {R"(["ladder","T",["a"]])",
         "ERR: invalid length 2, expected struct variant ChatTool::Ladder with 3 elements"},
        {R"(["poll"])",
         "ERR: invalid length 0, expected struct variant ChatTool::Poll with 9 elements"},
        {R"(["poll","t",[],false,false,null,false,0,[]])",
         "ERR: invalid length 8, expected struct variant ChatTool::Poll with 9 elements"},
        // surplus elements after the tag: the captured-value text whatever the input
        {R"(["ladder","T",[],[],4])", "ERR: invalid length 4, expected 3 elements in sequence"},
        {R"(["poll","t",[],false,false,null,false,0,[],1,2])",
         "ERR: invalid length 10, expected 9 elements in sequence"},
        {poll(R"("kind":"poll",)", R"(,"participants":4294967296)"),
         "ERR: duplicate field `participants`", "ERR: duplicate field `participants`",
         "ERR: invalid value: integer `4294967296`, expected u32"},
        {R"({"kind":"ladder","title":"T","players":[],"rows":[[256]]})",
         "ERR: invalid value: integer `256`, expected u8"},
        {R"("poll")",
         R"(ERR: invalid type: string "poll", expected internally tagged enum ChatTool)"},
        {"5", "ERR: invalid type: integer `5`, expected internally tagged enum ChatTool"},
    });
}

// Pins down the line and column, which the case tables do not compare.
TEST(ContentChatTool, PositionsOfTagAndFieldErrors) {
    // a field error is found after the tool has been collected: behind its closing brace
    EXPECT_EQ(run<ChatTool>(In::text, R"({"kind":"poll",  "options":[]}  )"),
              "ERR: missing field `title` at line 1 column 30");
    const std::string in_message = minimal_with({.set = {{"chat_tool", R"({"kind":"poll"})"}}});
    // The searched text is 14 bytes long and ends with the tool's brace. The zero-based start plus
    // 14 is thus the one-based column of that brace. Both sides count bytes, which matters because
    // Hangul text stands before the tool.
    const auto tool_end = in_message.find(R"("kind":"poll"})") + 14;
    EXPECT_EQ(run<Message>(In::bytes, in_message),
              "ERR: missing field `title` at line 1 column " + std::to_string(tool_end));
    // tag errors where the tag is
    EXPECT_EQ(run<ChatTool>(In::text, R"({"a":1,"kind":"Poll","b":2})"),
              "ERR: unknown variant `Poll`, expected `poll` or `ladder` at line 1 column 20");
    // Column 21 is the closing quote of the second "kind": the repeat is reported as soon as the
    // key has been read, before its value.
    EXPECT_EQ(run<ChatTool>(In::text, R"({"kind":"poll","kind":"poll"})"),
              "ERR: duplicate field `kind` at line 1 column 21");
}

// These readers take one value out of a longer input and leave the rest to the caller, unlike the
// entry points that refuse trailing characters.
TEST(ContentChatTool, ReadersAtAPosition) {
    // Blanks stand before the value and before the comma, so the read has to cope with both.
    json::Reader r(R"(  ["ladder","T",[],[]] , "rest")");
    auto tool = read_chat_tool_text(r);
    ASSERT_TRUE(tool) << tool.error().to_string();
    EXPECT_TRUE(std::holds_alternative<Ladder>(*tool));
    // The next thing to see is the comma, so the read consumed the array to its last bracket and
    // no more of the list around it.
    EXPECT_EQ(r.peek(), ',');

    // The x behind the object would be an error for a whole document; here it must not disturb the
    // read.
    json::Reader s(R"({"danger":null} x)");
    auto style = read_button_style_text(s);
    ASSERT_TRUE(style);
    EXPECT_EQ(*style, ButtonStyle::danger);

    // the object form of a style read from text, cut short or malformed at each step
    struct {
        // Passed to the reader as it stands, mostly an object that breaks off or goes wrong one
        // step later than the one before.
        const char* input;
        // The full error with its position. At a premature end the column is that of the last
        // character read, so {"danger" gives 9, and empty input gives column 0.
        const char* message;
    } styles[] = {
        {"{", "EOF while parsing an object at line 1 column 1"},
        {R"({"danger")", "EOF while parsing an object at line 1 column 9"},
        {R"({"danger":null)", "EOF while parsing an object at line 1 column 14"},
        {R"({"danger" null})", "expected `:` at line 1 column 11"},
        {"{}", "expected value at line 1 column 2"},
        {"{1:null}", "key must be a string at line 1 column 2"},
        {R"({"danger":1})", "invalid type: integer `1`, expected unit at line 1 column 11"},
        {"", "EOF while parsing a value at line 1 column 0"},
    };
    // A fresh reader for each input, so that no case depends on where an earlier one stopped.
    for (const auto& c : styles) {
        json::Reader in(c.input);
        auto got = read_button_style_text(in);
        // If a read succeeds against expectation, the word "read" takes the place of the error
        // text and the comparison fails with the input shown.
        EXPECT_EQ(got ? "read" : got.error().to_string(), c.message) << c.input;
    }

    // The bytes variants get a brief check of their own: no input at all for a tool, and an object
    // where a list of buttons is needed.
    json::Reader end("");
    EXPECT_EQ(read_chat_tool_bytes(end).error().message, "EOF while parsing a value");
    json::Reader obj("{}");
    EXPECT_EQ(read_button_list_bytes(obj).error().message,
              "invalid type: map, expected a sequence");
}

// ---------------------------------------------------------------------------------------------
// Saved items and scheduled messages

constexpr const char* kSaved =
    R"({"id":"018f2b6c-4444-7000-8000-000000000001","created_at":"2024-05-01T09:00:00+09:00"})";
// The eight keys in written order. The six that were not sent appear as null, none is left out,
// and 09:00+09:00 has become 00:00Z.
constexpr const char* kSavedOut =
    R"({"id":"018f2b6c-4444-7000-8000-000000000001","message_id":null,"channel_id":null,"note":null,)"
    R"("remind_at":null,"reminded_at":null,"completed_at":null,"created_at":"2024-05-01T00:00:00Z"})";

// The minimal input has just the two required keys; sending the six others as null gives the same
// output.
TEST(ContentSavedItem, OnlyIdAndCreationRequired) {
    const std::string saved = edit(kSaved, {});
    // An empty note is kept as "" and is not the same as null. In the array form the required
    // creation time is the last of eight, so none of the optional positions can be cut off: seven
    // elements fail.
    testing::check_cases<SavedItem>({
        {kSaved, kSavedOut},
        {edit(kSaved, {.set = {{"message_id", "null"},
                               {"channel_id", "null"},
                               {"note", "null"},
                               {"remind_at", "null"},
                               {"reminded_at", "null"},
                               {"completed_at", "null"}}}),
         kSavedOut},
        {edit(kSaved, {.set = {{"note", R"("")"}}}), edit(kSavedOut, {.set = {{"note", R"("")"}}})},
        // times are not related to each other
        {edit(kSaved, {.set = {{"reminded_at", R"("2020-01-01T00:00:00Z")"},
                               {"completed_at", R"("2000-01-01T00:00:00Z")"}}}),
         edit(kSavedOut, {.set = {{"reminded_at", R"("2020-01-01T00:00:00Z")"},
                                  {"completed_at", R"("2000-01-01T00:00:00Z")"}}})},
        {R"(["018f2b6c-4444-7000-8000-000000000001",null,null,null,null,null,null,"2024-05-01T00:00:00Z"])",
         kSavedOut},
        {R"(["018f2b6c-4444-7000-8000-000000000001",null,null,null,null,null,null])",
         "ERR: invalid length 7, expected struct SavedItem with 8 elements"},
        {"{}", "ERR: missing field `id`"},
        {edit(kSaved, {.drop = {"created_at"}}), "ERR: missing field `created_at`"},
        {edit(kSaved, {.set = {{"remind_at", R"("내일")"}}}),
         "ERR: input contains invalid characters"},
        {edit(kSaved, {.set = {{"id", "null"}}}),
         "ERR: invalid type: null, expected a formatted UUID string"},
        {edit(kSaved, {.add = {{"id", R"("018f2b6c-4444-7000-8000-000000000001")"}}}),
         "ERR: duplicate field `id`", "ERR: duplicate field `id`", kSavedOut},
    });
}

// The creation time is a day after the sending time. That is accepted as it stands, which shows
// that the two are not compared.
constexpr const char* kScheduled =
    R"({"id":"018f2b6c-5555-7000-8000-000000000001","channel_id":"018f2b6c-0000-7000-8000-00000000c0de",)"
    R"("also_in_channel":false,"content":"내일 회의","send_at":"2024-05-02T09:00:00+09:00","created_at":"2024-05-03T00:00:00Z"})";
// The thread id was not sent and is written as null in its declared place, between the channel and
// the flag, not at the end.
constexpr const char* kScheduledOut =
    R"({"id":"018f2b6c-5555-7000-8000-000000000001","channel_id":"018f2b6c-0000-7000-8000-00000000c0de",)"
    R"("thread_id":null,"also_in_channel":false,"content":"내일 회의","send_at":"2024-05-02T00:00:00Z",)"
    R"("created_at":"2024-05-03T00:00:00Z"})";

// The thread id may be absent or null in the object form. In an array its place has to be filled
// with null, since required elements follow it.
TEST(ContentScheduledMessage, AllButThreadRequired) {
    // Holds the first six of the seven elements, with the bracket left open. Adding the creation
    // time completes it; closing it right away gives the length 6 error.
    const std::string array7 =
        R"(["018f2b6c-5555-7000-8000-000000000001","018f2b6c-0000-7000-8000-00000000c0de",null,false,"내일 회의","2024-05-02T00:00:00Z")";
    // With "created_at" and "content" both dropped, "content" is named, as it is declared first.
    // The number 0 does not pass for false, and an unknown key such as "draft" is skipped together
    // with its value.
    testing::check_cases<ScheduledMessage>({
        {kScheduled, kScheduledOut},
        {edit(kScheduled, {.set = {{"thread_id", "null"}}}), kScheduledOut},
        {edit(kScheduled, {.add = {{"draft", "{}"}}}), kScheduledOut},
        {array7 + R"(,"2024-05-03T00:00:00Z"])", kScheduledOut},
        {array7 + "]", "ERR: invalid length 6, expected struct ScheduledMessage with 7 elements"},
        {"[]", "ERR: invalid length 0, expected struct ScheduledMessage with 7 elements"},
        {"{}", "ERR: missing field `id`"},
        {edit(kScheduled, {.drop = {"send_at"}}), "ERR: missing field `send_at`"},
        {edit(kScheduled, {.drop = {"created_at", "content"}}), "ERR: missing field `content`"},
        {edit(kScheduled, {.drop = {"also_in_channel"}}), "ERR: missing field `also_in_channel`"},
        {edit(kScheduled, {.set = {{"also_in_channel", "0"}}}),
         "ERR: invalid type: integer `0`, expected a boolean"},
        {edit(kScheduled, {.add = {{"content", R"("x")"}}}), "ERR: duplicate field `content`",
         "ERR: duplicate field `content`", edit(kScheduledOut, {.set = {{"content", R"("x")"}}})},
    });
    // Placed last in the list below, behind two good messages, whose success must not hide its
    // error.
    const std::string no_channel = edit(kScheduled, {.drop = {"channel_id"}});
    // Null and an object are not taken as an empty list; [] is the way to send none.
    testing::check_cases<std::vector<ScheduledMessage>>({
        {"[]", "[]"},
        {"null", "ERR: invalid type: null, expected a sequence"},
        {"{}", "ERR: invalid type: map, expected a sequence"},
        {std::string("[") + kScheduled + "," + kScheduled + "," + no_channel + "]",
         "ERR: missing field `channel_id`"},
    });
}

// A matcher turns a key into the field's position in declared order, counted from 0. A key it does
// not know gives the number of fields, one past the last position: 23 for a message, 9 for an
// embed.
TEST(ContentKeyMatchers, PositionsAndOtherKeys) {
    // The matchers run while this table is being built, so the loop below has only numbers to
    // compare.
    struct {
        std::size_t got;
        std::size_t want;
    } cases[] = {
        {match_message_key("id"), 0},
        {match_message_key("chat_tool"), 22},
        {match_message_key("Content"), 23},
        {match_message_key(""), 23},
        {match_scheduled_message_key("created_at"), 6},
        {match_scheduled_message_key("x"), 7},
        {match_embed_key("timestamp"), 8},
        {match_embed_key("fields"), 5},
        {match_embed_key("thumbnail"), 9},
        {match_saved_item_key("completed_at"), 6},
        {match_saved_item_key("ids"), 8},
        {match_poll_key("version"), 8},
        {match_poll_key("kind"), 9},
        {match_p2p_file_key("cloud_attachment_id"), 5},
        {match_button_key("confirm"), 5},
    };
    // The table covers last positions, such as 22 for "chat_tool", and near misses: "Content"
    // differs in case, "ids" merely begins like "id", and "kind" is the tag of a poll and not one
    // of its nine fields.
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.want);
}

} // namespace
} // namespace qz::protocol

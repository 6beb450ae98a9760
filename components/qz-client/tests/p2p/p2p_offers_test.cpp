// Offered files and the offers file: both record forms, the lenient and strict reading rules,
// the writes that cannot be made, and a file that fails as a whole.
#include "qz/client/p2p/p2p_offers.hpp"
#include "record_cases.hpp"

#include <gtest/gtest.h>

namespace qz::client::p2p {
namespace {

namespace json = protocol::json;
using protocol::testing::check_id_cases;

// The same value is spelled out in KEY_A and in expected strings further down, so they have to
// change together.
const Uuid kA = *protocol::parse_uuid("67e55044-10b1-426f-9247-bb680e5fe0c8");
const Uuid kB = *protocol::parse_uuid("0b5c8a44-2c7e-4b1f-9d0e-3a6f1c2d4e5f");

// $A the channel, $B the thread; "modified" 2024-03-01T00:00:00.5Z.
#define TIME R"({"secs_since_epoch":1709251200,"nanos_since_epoch":500000000})"
// Adjacent literals are joined at compile time, so TIME lands as a nested object after "modified":
// and the last literal closes the target.
#define TARGET R"({"channel_id":"$A","thread_id":"$B","also_in_channel":true,"modified":)" TIME "}"
#define SHARED_NO_UPLOAD                                                                           \
    R"({"path":"/home/mj/보고서.pdf","filename":"보고서.pdf","size":1048576,"upload":null})"
#define SHARED                                                                                     \
    R"({"path":"/home/mj/보고서.pdf","filename":"보고서.pdf","size":1048576,"upload":)" TARGET "}"

// A row holds the input and then the text written back after reading, or the error. The object
// form may leave out "upload", which is then written as null, and loses unknown keys such as
// "mode". The array form has no names to go by and needs exactly four elements: three fail even
// though the fourth could have been null.
TEST(SharedFileRecord, Forms) {
    check_id_cases<SharedFile>({
        {SHARED, SHARED},
        {SHARED_NO_UPLOAD, SHARED_NO_UPLOAD},
        // an older record without "upload", keys out of order, a key of a newer writer
        {R"({"size":1048576,"mode":{"x":[1]},"filename":"보고서.pdf","path":"/home/mj/보고서.pdf"})",
         SHARED_NO_UPLOAD},
        {R"(["/home/mj/보고서.pdf","보고서.pdf",1048576,["$A",null,true,[1709251200,500000000]]])",
         R"({"path":"/home/mj/보고서.pdf","filename":"보고서.pdf","size":1048576,"upload":{"channel_id":"$A","thread_id":null,"also_in_channel":true,"modified":)" TIME
         "}}"},
        {R"(["/p","p",1])", "ERR: invalid length 3, expected struct SharedFile with 4 elements"},
        {R"(["/p","p",1,null,5])", "ERR: trailing characters",
         "ERR: invalid length 5, expected 4 elements in sequence",
         "ERR: invalid length 5, expected fewer elements in array"},
        {R"({"path":"/p","filename":"p","size":1,"size":2})", "ERR: duplicate field `size`", "",
         R"({"path":"/p","filename":"p","size":2,"upload":null})"},
        {R"({"filename":"p","size":1})", "ERR: missing field `path`"},
        {R"({"path":"/p","filename":"p"})", "ERR: missing field `size`"},
        {R"("/p")", R"(ERR: invalid type: string "/p", expected struct SharedFile)"},
        {R"({"path":7,"filename":"p","size":1})",
         "ERR: invalid type: integer `7`, expected path string"},
        {R"({"path":"/p","filename":"p","size":-1})",
         "ERR: invalid value: integer `-1`, expected u64"},
        {R"({"path":"/p","filename":"p","size":1,"upload":5})",
         "ERR: invalid type: integer `5`, expected struct UploadTarget"},
    });
}

// Only "thread_id" may be missing here; it is written back as null. Zero seconds is a valid time,
// while 18446744073709551615 fits the unsigned field but not SystemTime and gives the overflow
// error. An id in braces and capitals is accepted and written back in lower case without braces.
TEST(UploadTargetRecord, Forms) {
    check_id_cases<UploadTarget>({
        {TARGET, TARGET},
        {R"({"modified":)" TIME R"(,"also_in_channel":false,"channel_id":"$A"})",
         R"({"channel_id":"$A","thread_id":null,"also_in_channel":false,"modified":)" TIME "}"},
        {R"(["$A","$B",true,)" TIME "]", TARGET},
        {R"(["$A","$B",true])",
         "ERR: invalid length 3, expected struct UploadTarget with 4 elements"},
        {R"({"channel_id":"$A","also_in_channel":true})", "ERR: missing field `modified`"},
        {R"({"channel_id":"$A","modified":)" TIME "}", "ERR: missing field `also_in_channel`"},
        {R"({"thread_id":"$B","also_in_channel":true,"modified":)" TIME "}",
         "ERR: missing field `channel_id`"},
        {R"({"channel_id":"$A","also_in_channel":true,"modified":{"secs_since_epoch":0,"nanos_since_epoch":0}})",
         R"({"channel_id":"$A","thread_id":null,"also_in_channel":true,"modified":{"secs_since_epoch":0,"nanos_since_epoch":0}})"},
        {R"({"channel_id":"$A","also_in_channel":true,"modified":{"secs_since_epoch":18446744073709551615,"nanos_since_epoch":0}})",
         "ERR: overflow deserializing SystemTime"},
        {R"({"channel_id":"$A","also_in_channel":true,"modified":"2024-03-01T00:00:00Z"})",
         R"(ERR: invalid type: string "2024-03-01T00:00:00Z", expected struct SystemTime)"},
        {R"({"channel_id":"{67E55044-10B1-426F-9247-BB680E5FE0C8}","also_in_channel":true,"modified":)" TIME
         "}",
         R"({"channel_id":"$A","thread_id":null,"also_in_channel":true,"modified":)" TIME "}"},
    });
}

// Filename and size are fixed at "f" and 3, so the expected texts in the tests below differ only
// in path and upload.
SharedFile file(std::string path, std::optional<UploadTarget> upload = std::nullopt) {
    return SharedFile{std::move(path), "f", 3, std::move(upload)};
}

UploadTarget target(SystemTime modified) {
    return UploadTarget{kA, std::nullopt, false, modified};
}

// Some values can be held in memory but have no written form: a time before the epoch, even by one
// nanosecond, and a path whose bytes are not valid UTF-8. Such a path makes the write fail instead
// of being altered, whereas quotes, newlines and Korean text in a path are written normally.
TEST(SharedFileRecord, WritesOnlyWhatHasAJsonForm) {
    using std::chrono::nanoseconds;
    using std::chrono::seconds;
    // A time is split into whole seconds and the remaining nanoseconds: 1 s + 999999999 ns gives 1
    // and 999999999, with no rounding up to 2. The id is inserted with to_string because these
    // texts are compared directly, with no "$A" replaced.
    const struct {
        SharedFile file;
        std::string want; // or "ERR: " and the message
    } cases[] = {
        {file("/p", target(SystemTime{})),
         R"({"path":"/p","filename":"f","size":3,"upload":{"channel_id":")" + to_string(kA) +
             R"(","thread_id":null,"also_in_channel":false,"modified":{"secs_since_epoch":0,"nanos_since_epoch":0}}})"},
        {file("/p", target(SystemTime{seconds(1) + nanoseconds(999'999'999)})),
         R"({"path":"/p","filename":"f","size":3,"upload":{"channel_id":")" + to_string(kA) +
             R"(","thread_id":null,"also_in_channel":false,"modified":{"secs_since_epoch":1,"nanos_since_epoch":999999999}}})"},
        {file("/p", target(SystemTime{nanoseconds(-1)})),
         "ERR: SystemTime must be later than UNIX_EPOCH"},
        {file("/home/\xff\xfe.txt"), "ERR: path contains invalid UTF-8 characters"},
        {file("/home/\xed\xa0\x80.txt"), "ERR: path contains invalid UTF-8 characters"},
        {file("/home/\xc0\xaf.txt"), "ERR: path contains invalid UTF-8 characters"},
        {file("/home/\"q\"\n보고서.txt"),
         R"({"path":"/home/\"q\"\n보고서.txt","filename":"f","size":3,"upload":null})"},
    };
    for (const auto& c : cases) {
        auto got = json::to_json_checked(c.file);
        // Value and error are folded into one string, so a write that succeeds where an error is
        // expected fails the comparison too.
        EXPECT_EQ(got ? *got : "ERR: " + got.error().to_string(), c.want);
    }
}

// The offers file read and written back; inputs here keep at most one entry so that the
// written order is known.
std::string reread(std::string_view text) {
    // Errors from reading and from writing get the same "ERR: " prefix; the read ones can be told
    // apart in the cases below by their line and column.
    auto got = read_offers(text);
    if (!got)
        return "ERR: " + got.error().to_string();
    // write_offers takes a list, whose order the caller decides, so the entries that were read are
    // copied into one first.
    auto out = write_offers(OfferList(got->begin(), got->end()));
    return out ? *out : "ERR: " + out.error().to_string();
}

// The quotes belong to the macro, which makes it 38 characters long. The columns in the expected
// errors count on that length.
#define KEY_A "\"67e55044-10b1-426f-9247-bb680e5fe0c8\""
// This text is 39 characters long. An opening brace, KEY_A, a colon and OLD therefore end at
// column 79, where the unclosed file reports its end. Any edit to KEY_A or OLD shifts such
// columns.
#define OLD R"({"path":"/old","filename":"o","size":1})"
#define OLD_OUT R"({"path":"/old","filename":"o","size":1,"upload":null})"

// A missing field is noticed at the closing brace of its entry. With the bad entry first that is
// 40 characters of brace, key and colon plus 22 of record, so column 62; behind a good entry it is
// 79 + 1 + 39 + 22 = 141.
TEST(OffersFile, ReadsTheWholeFileOrNothing) {
    // Ids are compared by value, not by spelling: one in capitals without hyphens is written back
    // in the hyphenated lower-case form. A repeated id is allowed and replaces the earlier entry
    // whole, unlike a repeated field inside a record, which is an error.
    const struct {
        const char* input;
        const char* want;
    } cases[] = {
        {"{}", "{}"},
        {" \n{ }\t\r\n", "{}"},
        {"{" KEY_A ":" OLD "}", "{" KEY_A ":" OLD_OUT "}"},
        {R"({"67E5504410B1426F9247BB680E5FE0C8":)" OLD "}", "{" KEY_A ":" OLD_OUT "}"},
        // the later entry of a repeated id wins
        {"{" KEY_A ":" OLD "," KEY_A R"(:{"path":"/new","filename":"n","size":2}})",
         "{" KEY_A R"(:{"path":"/new","filename":"n","size":2,"upload":null}})"},
        {R"({"abc":)" OLD "}",
         "ERR: UUID parsing failed: invalid length: found 3 at line 1 column 6"},
        // one bad entry fails the file, whatever its place
        {"{" KEY_A ":" OLD R"(,"0b5c8a44-2c7e-4b1f-9d0e-3a6f1c2d4e5f":{"path":"/p","size":1}})",
         "ERR: missing field `filename` at line 1 column 141"},
        {R"({"0b5c8a44-2c7e-4b1f-9d0e-3a6f1c2d4e5f":{"path":"/p","size":1},)" KEY_A ":" OLD "}",
         "ERR: missing field `filename` at line 1 column 62"},
        {"{" KEY_A ":" OLD "} {}", "ERR: trailing characters at line 1 column 82"},
        {"{" KEY_A ":" OLD, "ERR: EOF while parsing an object at line 1 column 79"},
        {"[]", "ERR: invalid type: sequence, expected a map at line 1 column 0"},
        {"null", "ERR: invalid type: null, expected a map at line 1 column 4"},
        {"", "ERR: EOF while parsing a value at line 1 column 0"},
        {"{" KEY_A R"(:"/old"})",
         R"(ERR: invalid type: string "/old", expected struct SharedFile at line 1 column 46)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reread(c.input), c.want) << c.input;
}

TEST(OffersFile, WritesTheListInItsOrderOrNothing) {
    // An empty list still gives a complete document, which reads back as no offers.
    EXPECT_EQ(write_offers({}).value(), "{}");

    // The two entries cover both states of "upload", null and a full target, and the expected text
    // has them in the order given here.
    const OfferList list{{kB, file("/b")}, {kA, file("/a", target(SystemTime{}))}};
    auto text = write_offers(list);
    ASSERT_TRUE(text) << text.error().to_string();
    EXPECT_EQ(
        *text,
        R"({"0b5c8a44-2c7e-4b1f-9d0e-3a6f1c2d4e5f":{"path":"/b","filename":"f","size":3,"upload":null},)"
        R"("67e55044-10b1-426f-9247-bb680e5fe0c8":{"path":"/a","filename":"f","size":3,"upload":{"channel_id":"67e55044-10b1-426f-9247-bb680e5fe0c8","thread_id":null,"also_in_channel":false,"modified":{"secs_since_epoch":0,"nanos_since_epoch":0}}}})");
    auto back = read_offers(*text);
    ASSERT_TRUE(back) << back.error().to_string();
    // Reading yields Offers rather than a list, so the list is converted to that type before the
    // two are compared.
    EXPECT_EQ(*back, Offers(list.begin(), list.end()));

    // a fault in the last entry still leaves no text
    const OfferList bad{{kA, file("/a")},
                        {kB, file("/b", target(SystemTime{std::chrono::seconds(-5)}))}};
    // The first entry could be written on its own, so a writer that returned its text so far would
    // be caught here.
    auto failed = write_offers(bad);
    ASSERT_FALSE(failed);
    // The message is that of the time value alone: a write error carries no line or column, as
    // there is no input text to point into.
    EXPECT_EQ(failed.error().to_string(), "SystemTime must be later than UNIX_EPOCH");
}

} // namespace
} // namespace qz::client::p2p

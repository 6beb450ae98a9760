// AI records: which keys are required, the null-for-absent writing, the enumerations' two shapes
// and the 32-bit counters.
#include "qz/protocol/ai.hpp"

#include "record_cases.hpp"

namespace qz::protocol::ai {
namespace {

using testing::Case;
using testing::check_cases;
using testing::Positions;

// Macros rather than constants, because the JSON below is joined from adjacent string literals at
// compile time. The three values differ, so a mix-up between id fields changes the written text.
#define ID "0b6e3a52-3c1e-4d5a-9a40-6f1d2c3b4a51"
#define MSG "7c9e6679-7425-40de-944b-e07fc1f90ae7"
#define CH "16fd2706-8baf-433b-82eb-8c7fada847da"

// The seven required keys of a suggestion.
#define SUGGESTION_REQUIRED \
    R"("id":")" ID R"(","message_id":")" MSG R"(","channel_id":")" CH R"(","kind":"task","title":"보고서 제출","all_day":false,"attendee_ids":[])"
// The output for SUGGESTION_REQUIRED alone: the four absent optional keys appear as null, in their
// own places between the required ones and not at the end.
#define SUGGESTION_WRITTEN                                                                         \
    R"({"id":")" ID R"(","message_id":")" MSG R"(","channel_id":")" CH                            \
    R"(","kind":"task","title":"보고서 제출","due_date":null,"starts_at":null,"ends_at":null,"all_day":false,"location":null,"attendee_ids":[]})"

// Covers the object form. Explicit nulls and an unknown key with nested content give the same
// output as leaving them out, and keys given in another order are written back in the fixed one.
// Times with an offset come out in UTC: 09:00 at +09:00 becomes 00:00Z, while the fraction .250 is
// kept.
TEST(AiSuggestion, RequiredAndOptionalKeys) {
    // Rows with two strings hold an input and one expected result; rows with four hold three
    // expected results, used where the outcomes differ. In the `"all_day":"true"` row the required
    // keys already contain `all_day`, so two outcomes stop at the duplicate and the third
    // complains about the type of the second value.
    check_cases<AiSuggestion, Positions::ignored>({
        {"{" SUGGESTION_REQUIRED "}", SUGGESTION_WRITTEN},
        {"{" SUGGESTION_REQUIRED R"(,"location":null,"due_date":null,"extra":{"a":[1,{"b":[]}]})"
         "}",
         SUGGESTION_WRITTEN},
        {R"({"kind":"event","title":"회의","all_day":true,"attendee_ids":[")" ID R"("],"id":")" ID
         R"(","message_id":")" MSG R"(","channel_id":")" CH
         R"(","due_date":"2024-02-29","starts_at":"2024-03-01T09:00:00+09:00","ends_at":"2024-03-01T01:30:00.250Z","location":"3층"})",
         R"({"id":")" ID R"(","message_id":")" MSG R"(","channel_id":")" CH
         R"(","kind":"event","title":"회의","due_date":"2024-02-29","starts_at":"2024-03-01T00:00:00Z","ends_at":"2024-03-01T01:30:00.250Z","all_day":true,"location":"3층","attendee_ids":[")" ID
         R"("]})"},
        // a bad value is reported before any missing key; missing keys in declaration order
        {R"({"kind":"Task","message_id":")" MSG R"("})",
         "ERR: unknown variant `Task`, expected `task` or `event`"},
        {R"({"message_id":")" MSG R"(","kind":"task"})", "ERR: missing field `id`"},
        {R"({"id":")" ID R"(","message_id":")" MSG R"(","channel_id":")" CH
         R"(","kind":"task","title":"t","attendee_ids":[]})",
         "ERR: missing field `all_day`"},
        {"{" SUGGESTION_REQUIRED R"(,"all_day":"true"})", "ERR: duplicate field `all_day`",
         "ERR: duplicate field `all_day`", "ERR: invalid type: string \"true\", expected a boolean"},
        {R"({"id":")" ID R"(","message_id":")" MSG R"(","channel_id":")" CH
         R"(","kind":"task","title":"t","all_day":"false","attendee_ids":[]})",
         "ERR: invalid type: string \"false\", expected a boolean"},
        {"{" SUGGESTION_REQUIRED R"(,"due_date":"2024-03-01T00:00:00Z"})",
         "ERR: trailing input"},
        {R"("task")", "ERR: invalid type: string \"task\", expected struct AiSuggestion"},
    });
}

// The same record as a list, where position stands in for the key. Nothing may be left out here:
// an optional value still needs its null, and both a short and a long list are errors.
TEST(AiSuggestion, ArrayForm) {
    // Ten of the eleven elements with the bracket left open, so each row decides how the list
    // ends. The three nulls are due_date, starts_at and ends_at; the last one is location.
    const std::string head = R"([")" ID R"(",")" MSG R"(",")" CH R"(","task","t",null,null,null,false,null)";
    const std::string written = R"({"id":")" ID R"(","message_id":")" MSG R"(","channel_id":")" CH
                                R"(","kind":"task","title":"t","due_date":null,"starts_at":null,"ends_at":null,"all_day":false,"location":null,"attendee_ids":[]})";
    // Adding `[]` supplies the eleventh element, closing at once leaves 10, and `[],1` makes 12.
    // The surplus case has three wordings, one for each expected result.
    check_cases<AiSuggestion, Positions::ignored>({
        {head + ",[]]", written},
        {head + "]", "ERR: invalid length 10, expected struct AiSuggestion with 11 elements"},
        {head + ",[],1]", "ERR: trailing characters",
         "ERR: invalid length 12, expected 11 elements in sequence",
         "ERR: invalid length 12, expected fewer elements in array"},
    });
}

// Leaves out `speakers`, which is required too, and the outer braces, so that rows can give the
// list, omit it or set it to null.
#define NOTE_REQUIRED \
    R"("id":")" ID R"(","channel_id":")" CH R"(","started_at":"2024-05-01T10:00:00Z","status":"live")"

// An empty speaker list is valid, but a missing one and a null one fail with different messages.
// Status names are case-sensitive, so `Done` is refused although `done` exists.
TEST(VoiceNote, SpeakersAndStatus) {
    const std::string empty_note =
        R"({"id":")" ID R"(","channel_id":")" CH
        R"(","started_by":null,"started_at":"2024-05-01T10:00:00Z","ended_at":null,"ended_by":null,"status":"live","title":null,"summary":null,"message_id":null,"error":null,"speakers":[]})";
    // In the last row the first speaker is a list read as user_id, lines, speaking_ms, and the
    // second an object with its keys in another order. Both are written as objects with the same
    // key order, and the speakers keep their sequence.
    check_cases<VoiceNote, Positions::ignored>({
        {"{" NOTE_REQUIRED R"(,"speakers":[]})", empty_note},
        {"{" NOTE_REQUIRED "}", "ERR: missing field `speakers`"},
        {"{" NOTE_REQUIRED R"(,"speakers":null})",
         "ERR: invalid type: null, expected a sequence"},
        {R"({"id":")" ID R"(","channel_id":")" CH R"(","started_at":"2024-05-01T10:00:00Z","speakers":[]})",
         "ERR: missing field `status`"},
        {R"({"id":")" ID R"(","channel_id":")" CH
         R"(","started_at":"2024-05-01T10:00:00Z","status":"Done","speakers":[]})",
         "ERR: unknown variant `Done`, expected one of `live`, `summarizing`, `done`, `failed`"},
        // a speaker in either form inside the list
        {"{" NOTE_REQUIRED R"(,"speakers":[[")" MSG R"(",3,4294967295],{"speaking_ms":0,"user_id":")" ID
         R"(","lines":0}]})",
         R"({"id":")" ID R"(","channel_id":")" CH
         R"(","started_by":null,"started_at":"2024-05-01T10:00:00Z","ended_at":null,"ended_by":null,"status":"live","title":null,"summary":null,"message_id":null,"error":null,"speakers":[{"user_id":")" MSG
         R"(","lines":3,"speaking_ms":4294967295},{"user_id":")" ID R"(","lines":0,"speaking_ms":0}]})"},
    });
}

// A status may also be an object whose one key is the variant name and whose value is null. It is
// written back as the plain string, and a second key is an error.
TEST(VoiceNote, StatusAsSingleKeyObject) {
    // Stops right after the `status` colon; each row appends the value and the brace that closes
    // the note. `status` comes last for that reason.
    const std::string base = R"({"id":")" ID R"(","channel_id":")" CH
                             R"(","started_at":"2024-05-01T10:00:00Z","speakers":[],"status":)";
    const std::string done = R"({"id":")" ID R"(","channel_id":")" CH
                             R"(","started_by":null,"started_at":"2024-05-01T10:00:00Z","ended_at":null,"ended_by":null,"status":"done","title":null,"summary":null,"message_id":null,"error":null,"speakers":[]})";
    check_cases<VoiceNote, Positions::ignored>({
        {base + R"({"done":null}})", done},
        // an empty object as the value only where the payload was held back first
        {base + R"({"done":{}}})", "ERR: invalid type: map, expected unit", done,
         "ERR: invalid type: map, expected unit"},
        {base + R"({"done":null,"live":null}})", "ERR: expected value",
         "ERR: invalid value: map, expected map with a single key"},
    });
}

// The upper limit is 2^32 - 1 = 4294967295, and the next integer is refused, as is -1. The way a
// number is written matters as well: 1e3 is a whole number but is treated as the floating point
// 1000.0 and refused, and a quoted "5" is not converted.
TEST(VoiceNoteSpeaker, CountersAreUnsigned32Bit) {
    // Its keys are already in written order, so the accepted row can use the same prefix for input
    // and expected output.
    const std::string u = R"({"user_id":")" ID R"(","lines":0,"speaking_ms":)";
    check_cases<VoiceNoteSpeaker, Positions::ignored>({
        {u + "4294967295}", u + "4294967295}"},
        {u + "4294967296}", "ERR: invalid value: integer `4294967296`, expected u32"},
        {u + "-1}", "ERR: invalid value: integer `-1`, expected u32"},
        {u + "1.5}", "ERR: invalid type: floating point `1.5`, expected u32"},
        {u + "1e3}", "ERR: invalid type: floating point `1000.0`, expected u32"},
        {u + "\"5\"}", "ERR: invalid type: string \"5\", expected u32"},
        {R"([")" ID R"(",1])", "ERR: invalid length 2, expected struct VoiceNoteSpeaker with 3 elements"},
    });
}

// A missing user_id is written as null, while a missing text is an error. The time moves from
// 19:00 at +09:00 to 10:00Z without losing its microsecond, and escaped quotes and Korean text
// come back unchanged.
TEST(VoiceNoteLine, UserOptionalTextRequired) {
    const std::string head = R"({"id":")" ID R"(","note_id":")" MSG R"(","channel_id":")" CH
                             R"(","spoken_at":"2024-05-01T19:00:00.000001+09:00","duration_ms":1500)";
    // The repeated `text` is an error in two of the three expected results; the third accepts it
    // and writes the key once.
    check_cases<VoiceNoteLine, Positions::ignored>({
        {head + R"(,"text":"안녕하세요 \"모두\""})",
         R"({"id":")" ID R"(","note_id":")" MSG R"(","channel_id":")" CH
         R"(","user_id":null,"spoken_at":"2024-05-01T10:00:00.000001Z","duration_ms":1500,"text":"안녕하세요 \"모두\""})"},
        {head + "}", "ERR: missing field `text`"},
        {head + R"(,"text":"a","text":"a"})", "ERR: duplicate field `text`",
         "ERR: duplicate field `text`",
         R"({"id":")" ID R"(","note_id":")" MSG R"(","channel_id":")" CH
         R"(","user_id":null,"spoken_at":"2024-05-01T10:00:00.000001Z","duration_ms":1500,"text":"a"})"},
    });
}

} // namespace
} // namespace qz::protocol::ai

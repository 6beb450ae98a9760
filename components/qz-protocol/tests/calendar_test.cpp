// Calendar records: required keys in their search order, the status names of each record, dates
// that must name a real day, and times held in UTC with the fewest fraction digits.
#include "qz/protocol/calendar.hpp"

#include "record_cases.hpp"

namespace qz::protocol::calendar {
namespace {

using testing::Case;
using testing::check_cases;
using testing::Positions;

// A macro and not a constant, because the raw strings around it join with it at compile time as
// adjacent literals.
#define ID "0b6e3a52-3c1e-4d5a-9a40-6f1d2c3b4a51"
// The tail of a record. It carries no comma of its own, so the text before it has to end in one.
#define TIMES R"("created_at":"2024-03-01T00:00:00Z","updated_at":"2024-03-01T00:00:00Z")"

// These six keys are enough to read a task. The braces are left out so that task_with can append
// further keys before closing the object.
#define TASK_REQUIRED R"("id":")" ID R"(","title":"기획서","status":"next","contexts":[],)" TIMES
// The same task written back: 13 keys in declaration order, an absent optional field as an
// explicit null. The comparison is on text, so key order and the lack of spaces count.
#define TASK_WRITTEN                                                                               \
    R"({"id":")" ID                                                                               \
    R"(","title":"기획서","notes":null,"status":"next","project_id":null,"contexts":[],"due_date":null,"waiting_for":null,"message_id":null,"channel_id":null,"completed_at":null,)" TIMES "}"

// A task with one key replaced or added after the required ones.
std::string task_with(const std::string& extra) { return "{" TASK_REQUIRED "," + extra + "}"; }

TEST(Task, RequiredKeysAndContexts) {
    // A missing key is reported only once the object has been read, while a bad value fails where
    // it stands. That is why "Inbox" is named although title is missing too. Null does not count
    // as an empty list for contexts. For the repeated status, the last expected text takes the
    // later value instead of failing: "next" gives the record and "active" gives the unknown name
    // error.
    check_cases<Task, Positions::ignored>({
        {"{" TASK_REQUIRED "}", TASK_WRITTEN},
        {task_with(R"("notes":null,"from_newer_server":{"a":[[1],{"b":null}]})"), TASK_WRITTEN},
        {R"({"id":")" ID R"(","title":"t","status":"next",)" TIMES "}",
         "ERR: missing field `contexts`"},
        {R"({"id":")" ID R"(","title":"t","status":"next","contexts":null,)" TIMES "}",
         "ERR: invalid type: null, expected a sequence"},
        {R"({"id":")" ID R"(","title":"t","status":"next","contexts":["a",1],)" TIMES "}",
         "ERR: invalid type: integer `1`, expected a string"},
        // of several missing keys the first declared; a bad status before any missing key
        {R"({"id":")" ID R"(","status":"next","contexts":[]})", "ERR: missing field `title`"},
        {R"({"id":")" ID R"(","status":"Inbox","contexts":[]})",
         "ERR: unknown variant `Inbox`, expected one of `inbox`, `next`, `waiting`, `someday`, "
         "`done`"},
        {R"({"id":")" ID R"(","title":null,"status":"next","contexts":[],)" TIMES "}",
         "ERR: invalid type: null, expected a string"},
        // a key that differs from "status" only in case is unknown
        {R"({"id":")" ID R"(","title":"t","Status":"next","contexts":[],)" TIMES "}",
         "ERR: missing field `status`"},
        {task_with(R"("status":"next")"), "ERR: duplicate field `status`",
         "ERR: duplicate field `status`", TASK_WRITTEN},
        {task_with(R"("status":"active")"), "ERR: duplicate field `status`",
         "ERR: duplicate field `status`",
         "ERR: unknown variant `active`, expected one of `inbox`, `next`, `waiting`, `someday`, "
         "`done`"},
    });
}

TEST(Task, DatesAndTimes) {
    // The argument is raw JSON, so the caller brings the quotes for a date or passes null. The
    // field order repeats TASK_WRITTEN and has to change with it.
    auto written_due = [](const char* due) {
        return std::string(R"({"id":")" ID R"(","title":"기획서","notes":null,"status":"next","project_id":null,"contexts":[],"due_date":)") +
               due +
               R"(,"waiting_for":null,"message_id":null,"channel_id":null,"completed_at":null,)" TIMES "}";
    };
    // Unlike written_due, this one adds the quotes itself and so cannot express null.
    auto written_completed = [](const char* at) {
        return std::string(R"({"id":")" ID R"(","title":"기획서","notes":null,"status":"next","project_id":null,"contexts":[],"due_date":null,"waiting_for":null,"message_id":null,"channel_id":null,"completed_at":")") +
               at + "\"," TIMES "}";
    };
    // Worked offset: 23:59:59.000000001 at -00:30 is half an hour behind UTC, so 30 minutes are
    // added and the leap day rolls over to 2024-03-01T00:29:59.000000001Z. Worked fraction:
    // .123400 needs six digits because three would lose the 4, .5 is padded to .500, and a zero
    // fraction disappears. The two types do not mix: a time in due_date leaves trailing input, and
    // a bare date in completed_at ends too early.
    check_cases<Task, Positions::ignored>({
        {task_with(R"("due_date":"2024-02-29")"), written_due("\"2024-02-29\"")},
        {task_with(R"("due_date":null)"), written_due("null")},
        {task_with(R"("due_date":"2024-02-30")"), "ERR: input is out of range"},
        {task_with(R"("due_date":"2023-02-29")"), "ERR: input is out of range"},
        {task_with(R"("due_date":"2024-03-01T00:00:00Z")"), "ERR: trailing input"},
        // any offset, held and written in UTC; the fraction with the fewest of 3, 6, 9 digits
        {task_with(R"("completed_at":"2024-03-01T09:00:00+09:00")"),
         written_completed("2024-03-01T00:00:00Z")},
        {task_with(R"("completed_at":"2024-03-01T00:00:00.5Z")"),
         written_completed("2024-03-01T00:00:00.500Z")},
        {task_with(R"("completed_at":"2024-03-01T00:00:00.000000Z")"),
         written_completed("2024-03-01T00:00:00Z")},
        {task_with(R"("completed_at":"2024-03-01T00:00:00.123400Z")"),
         written_completed("2024-03-01T00:00:00.123400Z")},
        {task_with(R"("completed_at":"2024-02-29T23:59:59.000000001-00:30")"),
         written_completed("2024-03-01T00:29:59.000000001Z")},
        {task_with(R"("completed_at":"2024-03-01")"), "ERR: premature end of input"},
    });
}

TEST(Task, ArrayFormHoldsEveryField) {
    // Elements follow the written key order, so optional fields need a null to hold their place.
    // The second case stops before updated_at, at index 12, and that index is the length reported.
    check_cases<Task, Positions::ignored>({
        {R"([")" ID R"(","기획서",null,"next",null,[],null,null,null,null,null,"2024-03-01T00:00:00Z","2024-03-01T00:00:00Z"])",
         TASK_WRITTEN},
        {R"([")" ID R"(","기획서",null,"next",null,[],null,null,null,null,null,"2024-03-01T00:00:00Z"])",
         "ERR: invalid length 12, expected struct Task with 13 elements"},
    });
}

// Notes is absent from the object inputs below and still comes out as null.
#define PROJECT_WRITTEN R"({"id":")" ID R"(","name":"이전","notes":null,"status":"someday",)" TIMES "}"

TEST(GtdProject, StatusNamesAndArrayForm) {
    // A project has its own status names, so "next", good for a task, fails here. A name may also
    // be the single key of an object holding null; with {} in place of null, the expected texts
    // differ. Seven elements are one too many, and the wording of that error varies in the same
    // way.
    check_cases<GtdProject, Positions::ignored>({
        {R"({"status":"someday","name":"이전","id":")" ID R"(",)" TIMES "}", PROJECT_WRITTEN},
        {R"({"status":"next","name":"이전","id":")" ID R"(",)" TIMES "}",
         "ERR: unknown variant `next`, expected one of `active`, `someday`, `done`"},
        {R"({"status":{"someday":null},"name":"이전","id":")" ID R"(",)" TIMES "}",
         PROJECT_WRITTEN},
        {R"({"status":{"someday":{}},"name":"이전","id":")" ID R"(",)" TIMES "}",
         "ERR: invalid type: map, expected unit", PROJECT_WRITTEN,
         "ERR: invalid type: map, expected unit"},
        {R"({"name":null,"status":"done","id":")" ID R"(",)" TIMES "}",
         "ERR: invalid type: null, expected a string"},
        {R"({"name":"n","status":"done",)" TIMES "}", "ERR: missing field `id`"},
        {R"([")" ID R"(","이전",null,"someday","2024-03-01T00:00:00Z","2024-03-01T00:00:00Z"])",
         PROJECT_WRITTEN},
        {R"([")" ID R"(","이전",null,"someday","2024-03-01T00:00:00Z"])",
         "ERR: invalid length 5, expected struct GtdProject with 6 elements"},
        {R"([")" ID R"(","이전",null,"someday","2024-03-01T00:00:00Z","2024-03-01T00:00:00Z",1])",
         "ERR: trailing characters", "ERR: invalid length 7, expected 6 elements in sequence",
         "ERR: invalid length 7, expected fewer elements in array"},
        {"null", "ERR: invalid type: null, expected struct GtdProject"},
    });
}

} // namespace
} // namespace qz::protocol::calendar

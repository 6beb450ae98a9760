#pragma once
// The record tests' table runner (#include "record_cases.hpp"). A record family's test lists
// `Case{input, want, captured, parsed}` rows and calls `check_cases<T>(rows)`: every input is
// read as JSON text, as bytes, as a value captured with from_text<Value> and as a parsed
// Document, and the record written back, or "ERR: <message>", is compared. `want` is what text
// and bytes give, `captured` what a captured value gives (empty: `want`), `parsed` what a parsed
// document gives (empty: `captured`). check_cases<T, Positions::...> says how `want` treats the
// position that text and bytes add to an error: `appended` (default; `want` holds the message
// and the position must follow), `exact` (`want` holds the position too) or `ignored` (messages
// alone on every input). `run<T>(In, input)` gives one such text, for checks outside a table.

#include "qz/protocol/json/record.hpp"

#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace qz::protocol::testing {

enum class In { text, bytes, captured, parsed };
inline constexpr In kEveryInput[] = {In::text, In::bytes, In::captured, In::parsed};

// How an error is shown: its message and position (only text and bytes have one), or the
// message alone.
enum class ErrorText { full, message };

// The record read from `input` and written back, or "ERR: " and the error. An input that is no
// JSON at all cannot be captured or parsed: "BAD TEST INPUT: " and why.
template <class T>
std::string run(In in, std::string_view input, ErrorText shown = ErrorText::full) {
    Result<T, json::Error> got = unexpected(json::Error{});
    switch (in) {
    case In::text:
        got = json::from_text<T>(input);
        break;
    case In::bytes:
        got = json::from_bytes<T>(input);
        break;
    case In::captured: {
        auto v = json::from_text<json::Value>(input);
        if (!v)
            return "BAD TEST INPUT: " + v.error().to_string();
        got = json::from_captured<T>(*v);
        break;
    }
    case In::parsed: {
        auto d = json::Document::parse(input);
        if (!d)
            return "BAD TEST INPUT: " + d.error().to_string();
        got = json::from_parsed<T>(*d);
        break;
    }
    }
    if (!got)
        return "ERR: " + (shown == ErrorText::full ? got.error().to_string() : got.error().message);
    return json::to_json(*got);
}

// `got` read from text or bytes against `want`, the record or "ERR: " and a message that the
// reader's " at line L column C" must follow.
inline void expect_positioned(const std::string& got, const std::string& want) {
    if (want.rfind("ERR: ", 0) != 0) {
        EXPECT_EQ(got, want);
        return;
    }
    const auto at = got.rfind(" at line ");
    EXPECT_NE(at, std::string::npos) << got;
    EXPECT_EQ(got.substr(0, at), want) << got;
}

// One input and what it gives from text and bytes, from a captured value (empty: `want`) and
// from a parsed document (empty: `captured`).
struct Case {
    std::string input;
    std::string want;
    std::string captured{};
    std::string parsed{};
};

// What `want` holds of an error read from text or bytes: the message, which the position must
// follow; the message and position; the message alone, compared with every input's message.
enum class Positions { appended, exact, ignored };

template <class T, Positions P = Positions::appended>
void check_cases(const std::vector<Case>& cases) {
    constexpr ErrorText shown = P == Positions::ignored ? ErrorText::message : ErrorText::full;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const std::string& captured = c.captured.empty() ? c.want : c.captured;
        const std::string& parsed = c.parsed.empty() ? captured : c.parsed;
        for (In in : {In::text, In::bytes}) {
            SCOPED_TRACE(in == In::text ? "text" : "bytes");
            const std::string got = run<T>(in, c.input, shown);
            if constexpr (P == Positions::appended)
                expect_positioned(got, c.want);
            else
                EXPECT_EQ(got, c.want);
        }
        EXPECT_EQ(run<T>(In::captured, c.input, shown), captured) << "captured";
        EXPECT_EQ(run<T>(In::parsed, c.input, shown), parsed) << "parsed";
    }
}

// Short names for ids in tables: "$A" ... "$E" stand for five fixed UUIDs.
inline std::string ids(std::string s) {
    static const char* const kIds[] = {
        "67e55044-10b1-426f-9247-bb680e5fe0c8", "0b5c8a44-2c7e-4b1f-9d0e-3a6f1c2d4e5f",
        "5f1d2c3b-4a59-4e8f-8a7b-6c5d4e3f2a10", "9a8b7c6d-5e4f-4a3b-9c2d-1e0f9a8b7c6d",
        "e5d4c3b2-a1f0-4e9d-8c7b-6a5f4e3d2c1b"};
    for (std::size_t at = s.find('$'); at != std::string::npos; at = s.find('$', at)) {
        const int i = at + 1 < s.size() ? s[at + 1] - 'A' : -1;
        if (i < 0 || i > 4)
            break;
        s.replace(at, 2, kIds[i]);
    }
    return s;
}

// check_cases with the $A ... $E of every column spelt out first.
template <class T, Positions P = Positions::appended>
void check_id_cases(std::vector<Case> cases) {
    for (auto& c : cases)
        for (std::string* text : {&c.input, &c.want, &c.captured, &c.parsed})
            *text = ids(*text);
    check_cases<T, P>(cases);
}

} // namespace qz::protocol::testing

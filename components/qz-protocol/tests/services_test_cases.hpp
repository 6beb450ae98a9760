#pragma once
// Table runner for the service records' tests: each case is read through every input kind
// (text, bytes, a captured value, a parsed document) and written back, or its error compared.

#include "qz/protocol/json/record.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace qz::protocol::testing {

enum class In { text, bytes, captured, parsed };

// The record written back, or "ERR: " and the message without its position.
template <class T> std::string run(In in, std::string_view input) {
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
        return "ERR: " + got.error().message;
    return json::to_json(*got);
}

// `want`: the record written back, or "ERR: " and the message; `captured` / `parsed` replace it
// for those inputs where they differ (empty: as `want`).
struct Case {
    std::string input;
    std::string want;
    std::string captured{};
    std::string parsed{};
};

template <class T> void check_cases(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const std::string& captured = c.captured.empty() ? c.want : c.captured;
        const std::string& parsed = c.parsed.empty() ? captured : c.parsed;
        EXPECT_EQ(run<T>(In::text, c.input), c.want) << "text";
        EXPECT_EQ(run<T>(In::bytes, c.input), c.want) << "bytes";
        EXPECT_EQ(run<T>(In::captured, c.input), captured) << "captured";
        EXPECT_EQ(run<T>(In::parsed, c.input), parsed) << "parsed";
    }
}

} // namespace qz::protocol::testing

#pragma once
// Synthetic records that exercise every rule of the JSON record engine before real records
// exist; used by the engine's tests and registered in qz-probe. Not part of the product.

#include "qz/protocol/json/record.hpp"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace qz::protocol::testing {

// A required text, a required u32, an optional UUID that the array form must hold, and a
// defaulted bool.
struct ProbeRecord {
    std::string name;
    std::uint32_t count = 0;
    std::optional<Uuid> ref;
    bool enabled = true;

    bool operator==(const ProbeRecord&) const = default;
};
QZ_JSON_RECORD(ProbeRecord, "ProbeRecord",
               QZ_FIELD(name, "name", required),
               QZ_FIELD(count, "count", required),
               QZ_FIELD(ref, "ref", optional),
               QZ_FIELD(enabled, "enabled", defaulted));

enum class ProbeStyle { plain, primary, danger };
QZ_JSON_ENUM(ProbeStyle, "default", "primary", "danger");

enum class ProbeKind { role, user };
QZ_JSON_ENUM(ProbeKind, "role", "user");

// The two variants of an internally tagged enum (tag "kind").
struct ProbePoll {
    std::string title;
    std::vector<std::string> options;
    std::optional<DateTime> deadline;
    std::uint32_t version = 0;

    bool operator==(const ProbePoll&) const = default;
};
QZ_JSON_RECORD_AS(ProbePoll, "struct variant ProbeTool::Poll",
                  QZ_FIELD(title, "title", required),
                  QZ_FIELD(options, "options", required),
                  QZ_FIELD(deadline, "deadline", optional),
                  QZ_FIELD(version, "version", required));

struct ProbeLadder {
    std::string title;
    std::vector<std::vector<std::uint8_t>> rows;

    bool operator==(const ProbeLadder&) const = default;
};
QZ_JSON_RECORD_AS(ProbeLadder, "struct variant ProbeTool::Ladder",
                  QZ_FIELD(title, "title", required),
                  QZ_FIELD(rows, "rows", required));

using ProbeTool = std::variant<ProbePoll, ProbeLadder>;
QZ_JSON_INTERNALLY_TAGGED(ProbeTool, "ProbeTool", "kind", "poll", "ladder");

// Every other kind of field: integers of each width, date-times and dates, enums with a
// default, lists, nested records, a field left out when absent, a tagged enum.
struct ProbeBox {
    std::int32_t delta = 0;
    std::uint8_t small = 0;
    std::uint64_t big = 0;
    DateTime at;
    std::optional<Date> due;
    ProbeStyle style = ProbeStyle::plain;
    std::vector<ProbeRecord> items;
    std::optional<ProbeRecord> extra;
    std::optional<ProbeTool> tool;
    std::optional<ProbeKind> kind;

    bool operator==(const ProbeBox&) const = default;
};
QZ_JSON_RECORD(ProbeBox, "ProbeBox",
               QZ_FIELD(delta, "delta", required),
               QZ_FIELD(small, "small", defaulted),
               QZ_FIELD(big, "big", defaulted),
               QZ_FIELD(at, "at", required),
               QZ_FIELD(due, "due", optional_default_none),
               QZ_FIELD(style, "style", defaulted),
               QZ_FIELD(items, "items", defaulted),
               QZ_FIELD(extra, "extra", optional_default_none, omit_when_absent),
               QZ_FIELD(tool, "tool", optional_default_none, omit_when_absent),
               QZ_FIELD(kind, "kind", optional_default_none));

} // namespace qz::protocol::testing

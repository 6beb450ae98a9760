#pragma once
// Chat tools: a poll or a ladder game carried by a message, told apart by the key "kind", which
// may stand anywhere in the object (first element of the array form) and is written first.
// The variant's own fields are always read from the captured entries, whatever the input.

#include "qz/protocol/json/record.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace qz::protocol {

struct Poll {
    std::string title;
    std::vector<std::string> options;
    bool multiple = false;
    bool anonymous = false;
    std::optional<DateTime> deadline;
    bool closed = false;
    std::uint32_t participants = 0;
    std::vector<std::uint32_t> counts; // per option; not checked against "options"
    std::uint32_t version = 0;         // a higher number is a newer state

    bool operator==(const Poll&) const = default;
};
QZ_JSON_RECORD_AS(Poll, "struct variant ChatTool::Poll",
                  QZ_FIELD(title, "title", required),
                  QZ_FIELD(options, "options", required),
                  QZ_FIELD(multiple, "multiple", required),
                  QZ_FIELD(anonymous, "anonymous", required),
                  QZ_FIELD(deadline, "deadline", optional),
                  QZ_FIELD(closed, "closed", required),
                  QZ_FIELD(participants, "participants", required),
                  QZ_FIELD(counts, "counts", required),
                  QZ_FIELD(version, "version", required));

struct Ladder {
    std::string title;
    std::vector<std::string> players;
    std::vector<std::vector<std::uint8_t>> rows; // each c: a rung joining columns c and c + 1

    bool operator==(const Ladder&) const = default;
};
QZ_JSON_RECORD_AS(Ladder, "struct variant ChatTool::Ladder",
                  QZ_FIELD(title, "title", required),
                  QZ_FIELD(players, "players", required),
                  QZ_FIELD(rows, "rows", required));

using ChatTool = std::variant<Poll, Ladder>;
QZ_JSON_INTERNALLY_TAGGED(ChatTool, "ChatTool", "kind", "poll", "ladder");

} // namespace qz::protocol

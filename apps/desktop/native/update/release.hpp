#pragma once
// What an update check answers and what the page is told about it: the release description,
// version order, the date text, and the records of "check_update" and "update-progress".

#include "qz/protocol/json/record.hpp"
#include "qz/protocol/result.hpp"

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::desktop::update {

// A semantic version (2.0.0): numbers, pre-release identifiers; build metadata is kept out of
// the order.
struct Version {
    std::uint64_t major = 0, minor = 0, patch = 0;
    std::vector<std::string> pre;

    // Strict: no leading zeros, no blanks, no leading "v".
    static std::optional<Version> parse(std::string_view text);
    std::strong_ordering operator<=>(const Version& o) const;
    bool operator==(const Version& o) const { return (*this <=> o) == 0; }
};

// An instant with the offset it was written in.
struct ReleaseDate {
    std::int64_t utc_seconds = 0;
    std::uint32_t nanos = 0;
    std::int32_t offset_seconds = 0;

    // RFC 3339 ("Z" or ±hh:mm).
    static qz::Result<ReleaseDate, std::string> parse(std::string_view text);
    // In the release's own offset: "2025-03-01 9:09:00.0 +00:00:00".
    std::string text() const;
};

// A release description as the update server sends it (200 JSON). The check answer with 204
// has none.
struct ReleaseAnswer {
    std::string version;
    std::optional<std::string> notes;
    std::optional<std::string> pub_date;
    std::string url;
    std::string signature; // the minisign signature file
};
QZ_JSON_RECORD(ReleaseAnswer, "ReleaseAnswer",
               QZ_FIELD(version, "version", required),
               QZ_FIELD(notes, "notes", optional),
               QZ_FIELD(pub_date, "pub_date", optional),
               QZ_FIELD(url, "url", required),
               QZ_FIELD(signature, "signature", required));

struct UpdateInfo {
    std::string version;
    std::string current;
    std::optional<std::string> notes; // none when absent or only white space
    std::optional<std::string> date;
    bool operator==(const UpdateInfo&) const = default;
};
QZ_JSON_RECORD(UpdateInfo, "UpdateInfo",
               QZ_FIELD(version, "version", required),
               QZ_FIELD(current, "current", required),
               QZ_FIELD(notes, "notes", optional),
               QZ_FIELD(date, "date", optional));

// The payload of "update-progress".
struct Progress {
    std::uint64_t downloaded = 0;
    std::optional<std::uint64_t> total;
    bool operator==(const Progress&) const = default;
};
QZ_JSON_RECORD(Progress, "Progress",
               QZ_FIELD(downloaded, "downloaded", required),
               QZ_FIELD(total, "total", optional));

// Notes as the page shows them: none when absent or blank, otherwise exactly as received.
std::optional<std::string> shown_notes(const std::optional<std::string>& notes);

} // namespace qz::desktop::update

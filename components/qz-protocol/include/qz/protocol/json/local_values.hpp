#pragma once
// Codecs of two values that describe things on this device: a file-system path and a system
// time. Both have values with no JSON form (a path that is not UTF-8, a time before 1970), so
// besides read and write their codecs have
//   static Status check(const T&);
// which json::check_writable / json::to_json_checked (record.hpp) call before writing. write()
// alone never fails: it assumes a checked value and writes an unchecked one in a lossy form
// (U+FFFD for bytes that are not UTF-8, the epoch for an earlier time).
//
//   path:  a JSON string, the path's bytes.
//   time:  {"secs_since_epoch": u64, "nanos_since_epoch": u32} since 1970-01-01T00:00:00 UTC;
//          read like a record named "struct SystemTime" (object or two-element array), nanos of
//          a second or more carried into the seconds.

#include "qz/protocol/json/codec.hpp"

#include <chrono>
#include <filesystem>

namespace qz::protocol::json {

using SystemTime = std::chrono::system_clock::time_point;

namespace msg {
inline constexpr std::string_view kPathNotUtf8 = "path contains invalid UTF-8 characters";
inline constexpr std::string_view kTimeBeforeEpoch = "SystemTime must be later than UNIX_EPOCH";
inline constexpr std::string_view kTimeOverflow = "overflow deserializing SystemTime";
} // namespace msg

template <> struct Codec<std::filesystem::path> {
    static Status read(Reader& r, std::filesystem::path& out);
    static Status read(const Value& v, Origin o, std::filesystem::path& out);
    static void write(std::string& out, const std::filesystem::path& v);
    static Status check(const std::filesystem::path& v);
};

template <> struct Codec<SystemTime> {
    static Status read(Reader& r, SystemTime& out);
    static Status read(const Value& v, Origin o, SystemTime& out);
    static void write(std::string& out, const SystemTime& v);
    static Status check(const SystemTime& v);
};

} // namespace qz::protocol::json

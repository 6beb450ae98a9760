#pragma once
// Local file names: turning a name that came from elsewhere (a peer, an attachment, a paste)
// into one that is safe to create here, finding a free destination for it, naming the partial
// file a download writes first, and guessing a content type from a name.
//
// All functions are thread-safe and keep no state. Only `unique_path` and `reserve_path`
// touch the disk.

#include "qz/protocol/result.hpp"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace qz::client::files {

// Linux refuses names longer than 255 bytes; the names handed out here leave room for the
// partial file's ".part", so a destination and its partial file can both be created.
inline constexpr std::size_t kMaxNameBytes = 255 - 5;
// When a name must be shortened, an extension up to this long is kept and the stem is cut;
// anything longer is not a real extension and is cut like the rest of the name.
inline constexpr std::size_t kMaxKeptExtensionBytes = 32;

// A single, non-empty file name without separators, traversal, device names, control or
// reserved characters, at most kMaxNameBytes long (cut on a character boundary). Bytes that
// are not UTF-8 become U+FFFD. Never fails.
std::string safe_local_name(std::string_view name);

// A path in `folder` under which neither a file nor its partial file exists right now:
// "report.pdf", then "report (1).pdf", "report (2).pdf", ... A path that cannot be examined
// counts as free. Creates nothing, so two callers asking at once get the same path; use
// `reserve_path` to claim one.
std::filesystem::path unique_path(const std::filesystem::path& folder, std::string_view name);

// The path with ".part" appended: report.pdf -> report.pdf.part.
std::filesystem::path part_path(const std::filesystem::path& path);

// The MIME type ("type/subtype", no parameters) registered for the path's extension, ignoring
// case; "application/octet-stream" when there is none or it is unknown. Never fails.
std::string guess_content_type(const std::filesystem::path& path);

// Claims a destination in `folder` for `name`: picks candidates as `unique_path` does and
// creates the candidate's partial file empty with create-new semantics (never executable),
// moving on to the next candidate when it already exists. So two reservations of one name
// never share a file, however they interleave. Returns the destination path; fails with the
// system's error when a partial file cannot be created for another reason.
Result<std::filesystem::path, std::error_code> reserve_path(const std::filesystem::path& folder,
                                                            std::string_view name);

// Moves `from` to `to` unless `to` exists (a dangling link counts as taken); never replaces
// anything. Blocking.
std::error_code rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace qz::client::files

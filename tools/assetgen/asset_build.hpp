#pragma once
// Build-time side of the embedded web interface: reads a web build's output folder and turns
// it into the asset table the program links (Brotli streams, script hashes, the page policy).

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qz::assetgen {

// One file of the output folder, compressed.
struct BuiltAsset {
    std::string path; // "/index.html", "/assets/index-DJY3GICr.js"
    std::string mime; // by extension
    std::uint64_t raw_size = 0;
    std::string brotli; // the whole file as one Brotli stream
};

struct BuiltTable {
    std::vector<BuiltAsset> assets;                              // sorted by path
    std::vector<std::string> script_hashes;                      // "'sha256-…'", sorted by text
    std::map<std::string, std::vector<std::string>> html_hashes; // page → inline-script hashes
};

// Content type served for a path, from its extension; unknown kinds are octet streams.
std::string mime_for(std::string_view path);

// "'sha256-<Base64 of SHA-256(data)>'" (53 characters).
std::string script_hash(std::string_view data);

// The hashes of a page's inline scripts (script elements without a src attribute), in page order.
std::vector<std::string> inline_script_hashes(std::string_view html);

// The page with the policy as a <meta http-equiv> placed first in its <head> (a <head> is made
// when the page has none), so the web view applies it before any script or style loads.
std::string with_policy_meta(std::string_view html, std::string_view policy);

// Reads every regular file below dist (symbolic links followed), stamps each HTML page with the
// program's policy (every script hash and the page's inline-script hashes appended to
// script-src) and compresses everything. Throws std::runtime_error on an unreadable folder or file.
BuiltTable build_table(const std::filesystem::path& dist);

} // namespace qz::assetgen

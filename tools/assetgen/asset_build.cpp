/*
 * Turns a folder of web files into a table of compressed assets. build_table reads every file,
 * hashes the script files, then goes through the files again to add the policy to the HTML pages
 * and compress everything. The two passes can't be merged, since each page's policy lists the
 * hashes of all script files. The HTML helpers are a small text scanner, not a parser: they search
 * a lowercase copy of the page and use the positions found there to cut the original.
 */
#include "asset_build.hpp"

#include "context/policy.hpp"

#include <algorithm>
#include <array>
#include <brotli/encode.h>
#include <cctype>
#include <fstream>
#include <iterator>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <stdexcept>

namespace qz::assetgen {
namespace fs = std::filesystem;

namespace {

// Works byte by byte, so the result has the same length as the input and positions in it are valid
// in the original text. The unsigned char parameter matters because tolower is undefined for
// negative values.
std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool ends_with(std::string_view s, std::string_view tail) {
    // The length test must come first: for a shorter s the subtraction would wrap around and
    // substr would throw.
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

bool is_script_path(std::string_view path) {
    return ends_with(path, ".js") || ends_with(path, ".mjs");
}

// Binary mode keeps line endings untouched, so the hashes are taken over the exact bytes of the
// file.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + p.string());
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string brotli(std::string_view data) {
    std::string out(BrotliEncoderMaxCompressedSize(data.size()), '\0');
    // Passed in as the capacity of the buffer and returned as the length actually written, to
    // which the buffer is then cut.
    std::size_t size = out.size();
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                               data.size(), reinterpret_cast<const std::uint8_t*>(data.data()),
                               &size, reinterpret_cast<std::uint8_t*>(out.data()))) {
        throw std::runtime_error("Brotli compression failed");
    }
    out.resize(size);
    return out;
}

// Position just after the '>' closing the tag that starts at `open`, or npos.
std::size_t tag_end(std::string_view html, std::size_t open) {
    // Holds the quote character while inside an attribute value, otherwise 0. A '>' within quotes
    // doesn't end the tag: in <a title="x>y"> the second one does.
    char quote = 0;
    for (std::size_t i = open; i < html.size(); ++i) {
        const char c = html[i];
        if (quote != 0) {
            if (c == quote) {
                quote = 0;
            }
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i + 1;
        }
    }
    return std::string_view::npos;
}

// Start of the next tag named `name` (case-insensitive) at or after `from`, or npos.
std::size_t find_tag(const std::string& lowered, std::string_view name, std::size_t from) {
    const std::string needle = "<" + std::string(name);
    for (std::size_t at = lowered.find(needle, from); at != std::string::npos;
         at = lowered.find(needle, at + 1)) {
        const std::size_t after = at + needle.size();
        if (after >= lowered.size()) {
            return std::string::npos;
        }
        // The character after the name must end it, or a search for "head" would also stop at
        // "<header>".
        const char c = lowered[after];
        if (c == '>' || c == '/' || std::isspace(static_cast<unsigned char>(c))) {
            return at;
        }
    }
    return std::string::npos;
}

bool has_src_attribute(std::string_view open_tag_lowered) {
    for (std::size_t at = open_tag_lowered.find("src"); at != std::string_view::npos;
         at = open_tag_lowered.find("src", at + 1)) {
        // Whitespace must come before the name, so that data-src doesn't count as src. Spaces
        // before the equals sign are allowed, as in src = "a.js".
        const bool starts =
            at > 0 && std::isspace(static_cast<unsigned char>(open_tag_lowered[at - 1]));
        std::size_t k = at + 3;
        while (k < open_tag_lowered.size() &&
               std::isspace(static_cast<unsigned char>(open_tag_lowered[k]))) {
            ++k;
        }
        if (starts && k < open_tag_lowered.size() && open_tag_lowered[k] == '=') {
            return true;
        }
    }
    return false;
}

} // namespace

std::string mime_for(std::string_view path) {
    // The size must match the number of entries. A larger size would leave entries with an empty
    // extension, which matches every path that gets that far and returns an empty type.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kTypes{{
        {".html", "text/html"},
        {".htm", "text/html"},
        {".js", "text/javascript"},
        {".mjs", "text/javascript"},
        {".css", "text/css"},
        {".svg", "image/svg+xml"},
        {".wasm", "application/wasm"},
        {".woff2", "font/woff2"},
        {".woff", "font/woff"},
        {".gz", "application/gzip"},
        {".json", "application/json"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".webp", "image/webp"},
        {".ico", "image/x-icon"},
        {".txt", "text/plain"},
        {".map", "application/json"},
    }};
    const std::string p = lower(path);
    // Only the end of the path counts, so app.js.map is matched by ".map" and not by ".js".
    for (const auto& [ext, type] : kTypes) {
        if (ends_with(p, ext)) {
            return std::string(type);
        }
    }
    return "application/octet-stream";
}

std::string script_hash(std::string_view data) {
    std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
    SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest.data());
    // Base64 writes 4 characters for every 3 bytes begun: 32 bytes give 4 * 11 = 44, plus one for
    // the terminating zero that EVP_EncodeBlock adds. The returned length leaves that zero out.
    std::array<unsigned char, 4 * ((SHA256_DIGEST_LENGTH + 2) / 3) + 1> b64{};
    const int n = EVP_EncodeBlock(b64.data(), digest.data(), SHA256_DIGEST_LENGTH);
    return "'sha256-" +
           std::string(reinterpret_cast<const char*>(b64.data()), static_cast<std::size_t>(n)) +
           "'";
}

std::vector<std::string> inline_script_hashes(std::string_view html) {
    const std::string lowered = lower(html);
    std::vector<std::string> out;
    std::size_t from = 0;
    while (true) {
        const std::size_t open = find_tag(lowered, "script", from);
        if (open == std::string::npos) {
            break;
        }
        const std::size_t body = tag_end(lowered, open);
        if (body == std::string::npos) {
            break;
        }
        const std::size_t close = lowered.find("</script", body);
        // A script without a closing tag runs to the end of the page.
        const std::size_t end = close == std::string::npos ? html.size() : close;
        if (!has_src_attribute(std::string_view(lowered).substr(open, body - open))) {
            // Tags are found in the lowercase copy, but the hash is taken from the original text,
            // since changing the case would change the hash.
            out.push_back(script_hash(html.substr(body, end - body)));
        }
        // Going on from the closing tag skips the script's own text, so a "<script" inside a
        // string there isn't taken for a new element.
        from = end;
    }
    return out;
}

std::string with_policy_meta(std::string_view html, std::string_view policy) {
    // The policy holds only quotes of the ' kind, so a "-quoted attribute carries it as is.
    const std::string meta =
        "<meta http-equiv=\"Content-Security-Policy\" content=\"" + std::string(policy) + "\">";
    const std::string lowered = lower(html);
    // Tries three places in turn: after the opening head tag, in a new head after the html tag, or
    // in a new head before the whole text. A tag that is never closed counts as not found and
    // leads to the next choice.
    if (const std::size_t head = find_tag(lowered, "head", 0); head != std::string::npos) {
        const std::size_t at = tag_end(lowered, head);
        if (at != std::string::npos) {
            return std::string(html.substr(0, at)) + meta + std::string(html.substr(at));
        }
    }
    if (const std::size_t root = find_tag(lowered, "html", 0); root != std::string::npos) {
        const std::size_t at = tag_end(lowered, root);
        if (at != std::string::npos) {
            return std::string(html.substr(0, at)) + "<head>" + meta + "</head>" +
                   std::string(html.substr(at));
        }
    }
    return "<head>" + meta + "</head>" + std::string(html);
}

BuiltTable build_table(const fs::path& dist) {
    // With an error code the check doesn't throw by itself, so a missing or unreadable folder ends
    // in the same message as a path that is no folder.
    std::error_code ec;
    if (!fs::is_directory(dist, ec)) {
        throw std::runtime_error("not a folder: " + dist.string());
    }
    struct Raw {
        std::string path;
        std::string data;
    };
    std::vector<Raw> raw;
    for (auto it = fs::recursive_directory_iterator(
             dist, fs::directory_options::follow_directory_symlink);
         it != fs::recursive_directory_iterator(); ++it) {
        if (!it->is_regular_file()) {
            continue;
        }
        raw.push_back(
            {"/" + fs::relative(it->path(), dist).generic_string(), read_file(it->path())});
    }
    // Directory order is unspecified. Sorting makes the table come out the same for the same
    // files.
    std::sort(raw.begin(), raw.end(), [](const Raw& a, const Raw& b) { return a.path < b.path; });

    BuiltTable table;
    for (const auto& r : raw) {
        if (is_script_path(r.path)) {
            table.script_hashes.push_back(script_hash(r.data));
        }
    }
    std::sort(table.script_hashes.begin(), table.script_hashes.end());

    for (auto& r : raw) {
        BuiltAsset a{r.path, mime_for(r.path), 0, {}};
        // Takes the bytes out of raw, which is possible only now that the hashing loop has
        // finished with them.
        std::string data = std::move(r.data);
        if (a.mime == "text/html") {
            // Taken before the policy is inserted, since the policy depends on these hashes. The
            // inserted meta element contains no script, so they stay valid.
            auto inline_hashes = inline_script_hashes(data);
            // Holds views into both hash lists, so neither may change until the policy is built.
            // That is why inline_hashes is moved into the table only afterwards.
            std::vector<std::string_view> allowed(table.script_hashes.begin(),
                                                  table.script_hashes.end());
            allowed.insert(allowed.end(), inline_hashes.begin(), inline_hashes.end());
            data =
                with_policy_meta(data, qz::desktop::context::policy_with_hashes(
                                           qz::desktop::context::kContentSecurityPolicy, allowed));
            table.html_hashes.emplace(a.path, std::move(inline_hashes));
        }
        // Measured after the policy went in, so it is the size of the data that decompression
        // yields, not of the file on disk.
        a.raw_size = data.size();
        a.brotli = brotli(data);
        table.assets.push_back(std::move(a));
    }
    return table;
}

} // namespace qz::assetgen

/*
 * Makes names from outside usable as local file names, finds or reserves a free path for them,
 * moves finished files into place and guesses content types. A name is cleaned first, then split
 * into stem and extension, and numbered candidates are tried until one is free. Data is meant to
 * be written under the candidate's name plus ".part", and rename_no_replace can then give a file
 * its final name without overwriting another.
 */
#include "qz/client/files.hpp"

#include "detail/utf8.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>
#include <string_view>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qz::client::files {
namespace {

namespace fs = std::filesystem;
using detail::utf8::append;
using detail::utf8::decode;

// Covers the characters Windows forbids in names plus the control ranges 0x00-0x1F and 0x7F-0x9F.
// Slash and backslash are missing because safe_local_name has already cut everything up to the
// last of them.
bool is_replaced(char32_t c) {
    switch (c) {
    case U'"': case U'*': case U':': case U'<': case U'>': case U'?': case U'|':
        return true;
    default:
        return c < 0x20 || (c >= 0x7F && c <= 0x9F);
    }
}

using protocol::text::is_white_space;

// Steps back one whole character at a time, since white space beyond ASCII takes several bytes.
// The string must be valid UTF-8.
void trim_trailing_white_space(std::string& s) {
    std::size_t end = s.size();
    while (end > 0) {
        std::size_t start = detail::utf8::previous_boundary(s, end);
        if (!is_white_space(decode(s, start).code_point))
            break;
        end = start;
    }
    s.resize(end);
}

// The end is trimmed first, so a string of nothing but blanks is already empty when the front is
// looked at.
void trim_white_space(std::string& s) {
    trim_trailing_white_space(s);
    std::size_t begin = 0;
    while (begin < s.size()) {
        auto d = decode(s, begin);
        if (!is_white_space(d.code_point))
            break;
        begin += d.length;
    }
    s.erase(0, begin);
}

// Takes dots and spaces in any mixture, so "a. ." becomes "a". Windows drops such endings itself,
// which would leave a different name on disk.
void trim_trailing_dots_and_spaces(std::string& s) {
    while (!s.empty() && (s.back() == '.' || s.back() == ' '))
        s.pop_back();
}

// Windows reserves these names in any letter case. "com1" matches; "COM0" and "COM10" do not, the
// first for its digit, the second for its length.
bool is_device_name(std::string_view first_part) {
    static constexpr std::array<std::string_view, 4> kPlain{"CON", "PRN", "AUX", "NUL"};
    std::string upper(first_part);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    if (std::find(kPlain.begin(), kPlain.end(), upper) != kPlain.end())
        return true;
    return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) &&
           upper[3] >= '1' && upper[3] <= '9';
}

// A name's stem and extension: split at the last "." unless that is the first character.
struct Split {
    std::string_view stem;
    std::string_view extension; // with its dot, or empty
};

// "a.tar.gz" gives "a.tar" and ".gz", while ".profile" is all stem. Both views point into `name`,
// which must outlive them.
Split split_extension(std::string_view name) {
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return {name, {}};
    return {name.substr(0, dot), name.substr(dot)};
}

// `stem` + `suffix` + `extension`, cutting the stem (on a character boundary) so that the
// result fits kMaxNameBytes. An overlong "extension" is treated as part of the stem.
std::string compose(std::string_view stem, std::string_view suffix, std::string_view extension) {
    // The subtraction below is unsigned, so the suffix and a kept extension together must not
    // exceed kMaxNameBytes. The suffix is never cut, as it is what tells the candidates apart.
    std::string out(stem);
    if (stem.size() + suffix.size() + extension.size() > kMaxNameBytes) {
        if (extension.size() > kMaxKeptExtensionBytes) {
            // Joined to the stem before cutting, so the suffix ends up behind whatever is left of
            // the overlong extension.
            out.append(extension);
            extension = {};
        }
        out.resize(detail::utf8::cut(out, kMaxNameBytes - suffix.size() - extension.size()).size());
        if (suffix.empty() && extension.empty()) {
            // The cut end is now the end of the name: keep it free of blanks and trailing dots.
            trim_trailing_white_space(out);
            trim_trailing_dots_and_spaces(out);
        }
    }
    out.append(suffix).append(extension);
    return out;
}

// Counter 0 is the plain name; for "a.txt" counter 2 gives "a (2).txt".
std::string candidate_name(const Split& split, unsigned long long k) {
    if (k == 0)
        return compose(split.stem, {}, split.extension);
    return compose(split.stem, " (" + std::to_string(k) + ")", split.extension);
}

// Follows links, so a link whose target is gone counts as absent.
bool can_stat(const fs::path& p) {
    struct stat st{};
    return ::stat(p.c_str(), &st) == 0;
}

// Looks at the entry itself without following it, so a dangling link counts as present.
bool entry_exists(const fs::path& p) {
    struct stat st{};
    return ::lstat(p.c_str(), &st) == 0;
}

// Received and downloaded files are data: never executable.
constexpr mode_t kPartialFileMode = 0644;

struct ContentType {
    std::string_view extension; // lower case, no dot
    std::string_view type;
};

// Common extensions and their registered types, sorted by extension for binary search.
constexpr std::array kContentTypes{
    ContentType{"3gp", "video/3gpp"},
    ContentType{"7z", "application/x-7z-compressed"},
    ContentType{"aac", "audio/aac"},
    ContentType{"ai", "application/postscript"},
    ContentType{"apk", "application/vnd.android.package-archive"},
    ContentType{"apng", "image/apng"},
    ContentType{"avi", "video/x-msvideo"},
    ContentType{"avif", "image/avif"},
    ContentType{"bmp", "image/bmp"},
    ContentType{"bz2", "application/x-bzip2"},
    ContentType{"c", "text/x-c"},
    ContentType{"cpp", "text/x-c"},
    ContentType{"css", "text/css"},
    ContentType{"csv", "text/csv"},
    ContentType{"dmg", "application/x-apple-diskimage"},
    ContentType{"doc", "application/msword"},
    ContentType{"docm", "application/vnd.ms-word.document.macroenabled.12"},
    ContentType{"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    ContentType{"dwg", "image/vnd.dwg"},
    ContentType{"eml", "message/rfc822"},
    ContentType{"eot", "application/vnd.ms-fontobject"},
    ContentType{"eps", "application/postscript"},
    ContentType{"epub", "application/epub+zip"},
    ContentType{"flac", "audio/flac"},
    ContentType{"gif", "image/gif"},
    ContentType{"gz", "application/gzip"},
    ContentType{"h", "text/x-c"},
    ContentType{"heic", "image/heic"},
    ContentType{"heif", "image/heif"},
    ContentType{"htm", "text/html"},
    ContentType{"html", "text/html"},
    ContentType{"ico", "image/vnd.microsoft.icon"},
    ContentType{"ics", "text/calendar"},
    ContentType{"jar", "application/java-archive"},
    ContentType{"java", "text/x-java-source"},
    ContentType{"jfif", "image/jpeg"},
    ContentType{"jpe", "image/jpeg"},
    ContentType{"jpeg", "image/jpeg"},
    ContentType{"jpg", "image/jpeg"},
    ContentType{"js", "text/javascript"},
    ContentType{"json", "application/json"},
    ContentType{"jsonld", "application/ld+json"},
    ContentType{"key", "application/vnd.apple.keynote"},
    ContentType{"log", "text/plain"},
    ContentType{"m4a", "audio/mp4"},
    ContentType{"m4v", "video/mp4"},
    ContentType{"md", "text/markdown"},
    ContentType{"mid", "audio/midi"},
    ContentType{"midi", "audio/midi"},
    ContentType{"mjs", "text/javascript"},
    ContentType{"mkv", "video/x-matroska"},
    ContentType{"mov", "video/quicktime"},
    ContentType{"mp3", "audio/mpeg"},
    ContentType{"mp4", "video/mp4"},
    ContentType{"mpeg", "video/mpeg"},
    ContentType{"mpg", "video/mpeg"},
    ContentType{"msg", "application/vnd.ms-outlook"},
    ContentType{"numbers", "application/vnd.apple.numbers"},
    ContentType{"odp", "application/vnd.oasis.opendocument.presentation"},
    ContentType{"ods", "application/vnd.oasis.opendocument.spreadsheet"},
    ContentType{"odt", "application/vnd.oasis.opendocument.text"},
    ContentType{"oga", "audio/ogg"},
    ContentType{"ogg", "audio/ogg"},
    ContentType{"ogv", "video/ogg"},
    ContentType{"opus", "audio/opus"},
    ContentType{"otf", "font/otf"},
    ContentType{"pages", "application/vnd.apple.pages"},
    ContentType{"pdf", "application/pdf"},
    ContentType{"png", "image/png"},
    ContentType{"ppt", "application/vnd.ms-powerpoint"},
    ContentType{"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
    ContentType{"ps", "application/postscript"},
    ContentType{"psd", "image/vnd.adobe.photoshop"},
    ContentType{"py", "text/x-python"},
    ContentType{"rar", "application/vnd.rar"},
    ContentType{"rtf", "application/rtf"},
    ContentType{"sh", "application/x-sh"},
    ContentType{"sql", "application/sql"},
    ContentType{"svg", "image/svg+xml"},
    ContentType{"tar", "application/x-tar"},
    ContentType{"tif", "image/tiff"},
    ContentType{"tiff", "image/tiff"},
    ContentType{"toml", "application/toml"},
    ContentType{"ttf", "font/ttf"},
    ContentType{"txt", "text/plain"},
    ContentType{"vcf", "text/vcard"},
    ContentType{"wasm", "application/wasm"},
    ContentType{"wav", "audio/wav"},
    ContentType{"weba", "audio/webm"},
    ContentType{"webm", "video/webm"},
    ContentType{"webp", "image/webp"},
    ContentType{"woff", "font/woff"},
    ContentType{"woff2", "font/woff2"},
    ContentType{"xhtml", "application/xhtml+xml"},
    ContentType{"xls", "application/vnd.ms-excel"},
    ContentType{"xlsm", "application/vnd.ms-excel.sheet.macroenabled.12"},
    ContentType{"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    ContentType{"xml", "text/xml"},
    ContentType{"xz", "application/x-xz"},
    ContentType{"yaml", "application/yaml"},
    ContentType{"yml", "application/yaml"},
    ContentType{"zip", "application/zip"},
    ContentType{"zst", "application/zstd"},
};
// guess_content_type searches by halving, which misses rows that are out of order. A new row in
// the wrong place therefore fails the build.
static_assert(std::is_sorted(kContentTypes.begin(), kContentTypes.end(),
                             [](const ContentType& a, const ContentType& b) {
                                 return a.extension < b.extension;
                             }));

} // namespace

// The order of the steps matters: a later step may rely on what an earlier one removed, and the
// length comes last because replacing characters and adding the underscore can both make the name
// longer.
std::string safe_local_name(std::string_view name) {
    // Both kinds of separator count on every platform, so "..\dir/x.txt" leaves "x.txt".
    auto sep = name.find_last_of("/\\");
    if (sep != std::string_view::npos)
        name.remove_prefix(sep + 1);

    std::string s;
    s.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        // An invalid byte becomes U+FFFD, three bytes for one. After this loop the string is valid
        // UTF-8, which the trimming and cutting helpers need.
        auto d = decode(name, i);
        i += d.length;
        if (!d.valid)
            append(s, detail::utf8::kReplacement);
        else if (is_replaced(d.code_point))
            s.push_back('_');
        else
            s.append(name.substr(i - d.length, d.length));
    }

    trim_white_space(s);
    trim_trailing_dots_and_spaces(s);
    // Removes leading dots, so that the file is not hidden. When there is nothing but dots the
    // search gives npos and the whole string goes.
    s.erase(0, s.find_first_not_of('.'));
    if (s.empty())
        s = "file";
    // The part before the first dot decides, not the stem: "nul.tar.gz" becomes "_nul.tar.gz".
    // Without a dot the whole name is checked.
    if (is_device_name(std::string_view(s).substr(0, s.find('.'))))
        s.insert(0, 1, '_');
    if (s.size() > kMaxNameBytes) {
        auto split = split_extension(s);
        s = compose(split.stem, {}, split.extension);
        if (s.empty()) // only blanks before the cut, exposed by removing a leading dot
            s = "file";
    }
    return s;
}

// Only looks and creates nothing, so the path is free at the moment of the check but not held. Use
// reserve_path to claim a name.
fs::path unique_path(const fs::path& folder, std::string_view name) {
    const std::string safe = safe_local_name(name);
    // The split points into `safe`, so that string has to live as long as the loop.
    const Split split = split_extension(safe);
    for (unsigned long long k = 0;; ++k) {
        fs::path candidate = folder / candidate_name(split, k);
        if (!can_stat(candidate) && !can_stat(part_path(candidate)))
            return candidate;
    }
}

// Appends to the full name instead of replacing the extension: "a.txt" becomes "a.txt.part", so
// "a.txt" and "a.pdf" do not share a partial file.
fs::path part_path(const fs::path& path) {
    fs::path out = path;
    out += ".part";
    return out;
}

// Claims a name by creating its empty ".part" file and returns the final path, which does not
// exist yet. If "a.txt" is taken and "a (1).txt.part" exists, the result is "a (2).txt". The part
// file stays behind as the claim, for the caller to fill or remove.
Result<fs::path, std::error_code> reserve_path(const fs::path& folder, std::string_view name) {
    const std::string safe = safe_local_name(name);
    const Split split = split_extension(safe);
    for (unsigned long long k = 0;; ++k) {
        fs::path candidate = folder / candidate_name(split, k);
        // An entry of any kind (a dangling link too) would make the final rename fail.
        if (entry_exists(candidate))
            continue;
        const fs::path part = part_path(candidate);
        int fd = -1;
        do {
            // O_EXCL makes checking and creating a single step, so two callers cannot both get the
            // same part file. A call broken off by a signal is repeated with the same name.
            fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                        kPartialFileMode);
        } while (fd < 0 && errno == EINTR);
        if (fd >= 0) {
            ::close(fd);
            return candidate;
        }
        // Only a taken name leads on to the next number. Any other error, such as a missing
        // folder, would come back for each number and loop forever.
        if (errno != EEXIST)
            return unexpected(std::error_code(errno, std::system_category()));
    }
}

// Gives EEXIST when the target exists and leaves both files as they were.
std::error_code rename_no_replace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return {};
    const int err = errno;
    // These codes mean that the kernel or the file system lacks the flag; all others are real
    // failures of the rename and go to the caller.
    if (err != EINVAL && err != ENOSYS && err != ENOTSUP && err != EOPNOTSUPP)
        return {err, std::system_category()};
    // File systems without the flag: a hard link fails when the name is taken.
    if (::link(from.c_str(), to.c_str()) != 0)
        return {errno, std::system_category()};
    // The old name goes only after the new one exists, so the data has a name throughout. If this
    // fails, both names remain and the error is returned.
    if (::unlink(from.c_str()) != 0)
        return {errno, std::system_category()};
    return {};
}

std::string guess_content_type(const fs::path& path) {
    static constexpr std::string_view kUnknown = "application/octet-stream";
    std::string_view last = path.native();
    // Drops trailing slashes, so "a/b.png/" is judged by "b.png". One character is kept, and a
    // lone "/" ends up as an empty name of unknown type.
    while (last.size() > 1 && last.back() == '/')
        last.remove_suffix(1);
    if (auto sep = last.rfind('/'); sep != std::string_view::npos)
        last.remove_prefix(sep + 1);
    // A name that merely starts with a dot has no extension: ".png" is unknown, while "photo.JPG"
    // is looked up as "jpg".
    auto dot = last.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return std::string(kUnknown);
    // The table is ASCII, so an extension that is not UTF-8 simply finds nothing.
    std::string extension(last.substr(dot + 1));
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    auto it = std::lower_bound(
        kContentTypes.begin(), kContentTypes.end(), extension,
        [](const ContentType& row, const std::string& e) { return row.extension < e; });
    // The search gives the first row not less than the key, which need not be equal: "jpf" lands
    // on "jpg" and is turned down here.
    if (it == kContentTypes.end() || it->extension != extension)
        return std::string(kUnknown);
    return std::string(it->type);
}

} // namespace qz::client::files

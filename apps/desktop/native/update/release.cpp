/*
 * Parses and orders version numbers, reads and prints release dates, and filters out blank notes.
 * Version::parse builds on the small text helpers and stores only checked identifiers, which lets
 * the comparison work on strings without converting them again. ReleaseDate keeps the instant in
 * UTC beside its offset; text() adds the two and turns the sum into a calendar date. Malformed
 * versions give nullopt, while a bad date passes on the reader's error.
 */
#include "update/release.hpp"

#include "qz/protocol/datetime.hpp"

#include <fmt/format.h>

#include <charconv>

namespace qz::desktop::update {

namespace {

bool digits(std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

std::optional<std::uint64_t> number(std::string_view s) {
    // "0" passes and "01" does not. A value above 64 bits, such as 18446744073709551616, fails in
    // from_chars.
    if (!digits(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
    std::uint64_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

bool identifier(std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-") ==
                             std::string_view::npos;
}

// Returns at least one part, and keeps empty ones: "1." gives "1" and "". That lets the callers'
// checks refuse stray separators.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    for (;;) {
        const auto at = s.find(sep);
        out.push_back(s.substr(0, at));
        if (at == std::string_view::npos) return out;
        s.remove_prefix(at + 1);
    }
}

// Unicode White_Space, decoded from UTF-8; any other character (or a broken byte) is not blank.
bool blank(std::string_view s) {
    // Empty text never enters the loop and counts as blank.
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::uint32_t cp = 0;
        std::size_t n = 1;
        if (c < 0x80) cp = c;
        else if ((c & 0xE0) == 0xC0) cp = c & 0x1F, n = 2;
        else if ((c & 0xF0) == 0xE0) cp = c & 0x0F, n = 3;
        else return false; // four-byte characters hold no white space
        // A character cut off at the end of the text is not blank; the test also keeps the next
        // loop inside the string.
        if (i + n > s.size()) return false;
        // Each following byte adds six bits: E3 80 80 starts as 3, becomes 0xC0 and then 0x3000,
        // the ideographic space.
        for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        i += n;
        const bool ws = (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
                        (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
                        cp == 0x205F || cp == 0x3000;
        if (!ws) return false;
    }
    return true;
}

// Days since 1970-01-01 to the civil date (proleptic Gregorian).
void civil(std::int64_t days, std::int64_t& y, unsigned& m, unsigned& d) {
    // Moves day 0 to 0000-03-01. With years starting in March the leap day comes last, and mp 0 is
    // March. Day 0 becomes 719468: era 4, yoe 369, doy 306, mp 10, hence 1970-01-01.
    days += 719468;
    // Division truncates toward zero, so negative days are shifted first to land in the earlier
    // era.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto doe = static_cast<unsigned>(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2 ? 1 : 0);
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0); }

} // namespace

std::optional<Version> Version::parse(std::string_view text) {
    // Build metadata goes first because it may contain a '-', which would otherwise start a
    // pre-release: 1.0.0+a-b has none. It is checked but not stored.
    if (const auto plus = text.find('+'); plus != std::string_view::npos) {
        for (auto id : split(text.substr(plus + 1), '.'))
            if (!identifier(id)) return std::nullopt;
        text = text.substr(0, plus);
    }
    Version v;
    // Only the first '-' separates; 1.0.0-x-y has the single identifier "x-y".
    if (const auto dash = text.find('-'); dash != std::string_view::npos) {
        for (auto id : split(text.substr(dash + 1), '.')) {
            // An all-digit identifier must also be a valid number, so rc.01 is refused while rc.0a
            // passes.
            if (!identifier(id) || (digits(id) && !number(id))) return std::nullopt;
            v.pre.emplace_back(id);
        }
        text = text.substr(0, dash);
    }
    const auto core = split(text, '.');
    if (core.size() != 3) return std::nullopt;
    auto a = number(core[0]), b = number(core[1]), c = number(core[2]);
    if (!a || !b || !c) return std::nullopt;
    v.major = *a, v.minor = *b, v.patch = *c;
    return v;
}

std::strong_ordering Version::operator<=>(const Version& o) const {
    if (auto c = std::tie(major, minor, patch) <=> std::tie(o.major, o.minor, o.patch); c != 0) return c;
    // A release ranks above its pre-releases.
    if (pre.empty() && o.pre.empty()) return std::strong_ordering::equal;
    if (pre.empty()) return std::strong_ordering::greater;
    if (o.pre.empty()) return std::strong_ordering::less;
    for (std::size_t i = 0; i < pre.size() && i < o.pre.size(); ++i) {
        // With rc.2 against rc.10 the first identifiers are equal, then the shorter digit string
        // is the smaller number, so rc.2 comes first.
        const bool n1 = digits(pre[i]), n2 = digits(o.pre[i]);
        if (n1 && n2) {
            // Equal-length digit strings without leading zeros compare as numbers.
            if (auto c = pre[i].size() <=> o.pre[i].size(); c != 0) return c;
            if (auto c = pre[i] <=> o.pre[i]; c != 0) return c;
        } else if (n1 != n2) {
            // A numeric identifier ranks below one with letters: 1.0.0-1 comes before 1.0.0-alpha.
            return n1 ? std::strong_ordering::less : std::strong_ordering::greater;
        } else if (auto c = pre[i] <=> o.pre[i]; c != 0) {
            return c;
        }
    }
    // All shared identifiers are equal here, so the longer list wins: rc comes before rc.1.
    return pre.size() <=> o.pre.size();
}

qz::Result<ReleaseDate, std::string> ReleaseDate::parse(std::string_view text) {
    auto instant = qz::protocol::parse_datetime(text);
    if (!instant) return qz::unexpected(std::move(instant).error());
    ReleaseDate d;
    d.utc_seconds = instant->seconds;
    d.nanos = instant->nanos;
    // The instant reader has checked the form; the offset is the text's tail.
    if (text.size() >= 6) {
        // "+09:00" gives 32400 and "-05:30" gives -19800. A text ending in Z has no sign at this
        // place and keeps offset 0.
        const auto tail = text.substr(text.size() - 6);
        if ((tail[0] == '+' || tail[0] == '-') && tail[3] == ':') {
            const int h = (tail[1] - '0') * 10 + (tail[2] - '0');
            const int m = (tail[4] - '0') * 10 + (tail[5] - '0');
            d.offset_seconds = (tail[0] == '-' ? -1 : 1) * (h * 3600 + m * 60);
        }
    }
    return d;
}

std::string ReleaseDate::text() const {
    const std::int64_t local = utc_seconds + offset_seconds;
    // Rounding down keeps secs within 0 to 86399 before 1970 too: local -1 is day -1 at 23:59:59.
    const std::int64_t days = floor_div(local, 86400);
    const std::int64_t secs = local - days * 86400;
    std::int64_t y = 0;
    unsigned m = 0, d = 0;
    civil(days, y, m, d);
    // Padding to nine digits keeps leading zeros: 1000000 ns becomes "001", and zero keeps a
    // single "0".
    std::string fraction = fmt::format("{:09}", nanos);
    while (fraction.size() > 1 && fraction.back() == '0') fraction.pop_back();
    // The sign is printed separately, so the divisions work on the magnitude.
    const std::int32_t off = offset_seconds < 0 ? -offset_seconds : offset_seconds;
    return fmt::format("{:04}-{:02}-{:02} {}:{:02}:{:02}.{} {}{:02}:{:02}:{:02}", y, m, d, secs / 3600,
                       secs / 60 % 60, secs % 60, fraction, offset_seconds < 0 ? '-' : '+', off / 3600,
                       off / 60 % 60, off % 60);
}

std::optional<std::string> shown_notes(const std::optional<std::string>& notes) {
    if (!notes || blank(*notes)) return std::nullopt;
    return notes;
}

} // namespace qz::desktop::update

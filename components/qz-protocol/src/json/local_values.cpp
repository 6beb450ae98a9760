/*
 * Converts file system paths and system times to and from JSON. Each type has one reader over the
 * text and one over a parsed Value, plus write and check. Times pass through TimeParts, and both
 * time readers share time_from for the range tests. The writers return no status, so they replace
 * what they can't express, a byte that isn't UTF-8 or a time before the epoch; check reports those
 * same cases as errors.
 */
#include "qz/protocol/json/local_values.hpp"

#include "qz/protocol/json/record.hpp"
#include "qz/protocol/text.hpp"

#include <cstdint>
#include <limits>

namespace qz::protocol::json {

namespace {

constexpr std::string_view kPathString = "path string";

using text::is_utf8;

// Length of the well-formed UTF-8 sequence at s[at], or 0.
std::size_t utf8_length(std::string_view s, std::size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    return text::utf8_length(p + at, p + s.size());
}

// The time as written: whole seconds and the nanoseconds left over.
struct TimeParts {
    std::uint64_t secs_since_epoch = 0;
    std::uint32_t nanos_since_epoch = 0;
};
QZ_JSON_RECORD_AS(TimeParts, "struct SystemTime",
                  QZ_FIELD(secs_since_epoch, "secs_since_epoch", required),
                  QZ_FIELD(nanos_since_epoch, "nanos_since_epoch", required));

// Nanoseconds worth a second or more are carried over: 5 s with 1,500,000,000 ns becomes 6 s and
// 500,000,000 ns. out is set only on success.
Status time_from(const TimeParts& p, SystemTime& out) {
    using D = SystemTime::duration;
    constexpr std::uint64_t kNanosPerSec = 1'000'000'000;
    constexpr auto kMaxSecs = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(D::max()).count());
    const std::uint64_t carry = p.nanos_since_epoch / kNanosPerSec;
    // Tested before the addition, since the unsigned sum would wrap round to a small, plausible
    // time.
    if (p.secs_since_epoch > std::numeric_limits<std::uint64_t>::max() - carry)
        return fail(std::string(msg::kTimeOverflow));
    const std::uint64_t secs = p.secs_since_epoch + carry;
    // Bounds the seconds so that converting them to D below can't overflow.
    if (secs > kMaxSecs)
        return fail(std::string(msg::kTimeOverflow));
    const D whole = std::chrono::seconds(static_cast<std::int64_t>(secs));
    const D part =
        std::chrono::duration_cast<D>(std::chrono::nanoseconds(p.nanos_since_epoch % kNanosPerSec));
    // Written as a subtraction because whole + part could itself overflow.
    if (part > D::max() - whole)
        return fail(std::string(msg::kTimeOverflow));
    out = SystemTime(whole + part);
    return {};
}

} // namespace

Status Codec<std::filesystem::path>::read(Reader& r, std::filesystem::path& out) {
    // read_string steps over the opening byte without testing it, so the quote has to be confirmed
    // here.
    if (r.peek() != '"')
        return unexpected(r.invalid_type(kPathString));
    std::string text;
    if (auto s = r.read_string(text); !s)
        return s;
    out = std::move(text);
    return {};
}

Status Codec<std::filesystem::path>::read(const Value& v, Origin, std::filesystem::path& out) {
    if (!v.is_string())
        return fail(msg::invalid_type(describe(v), kPathString));
    out = v.as_string();
    return {};
}

void Codec<std::filesystem::path>::write(std::string& out, const std::filesystem::path& v) {
    const std::string& bytes = v.native();
    if (is_utf8(bytes)) {
        write_string(out, bytes);
        return;
    }
    std::string lossy;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t n = utf8_length(bytes, at);
        // Each bad byte gives one replacement character: 61 FF 62 comes out as a, U+FFFD, b.
        // Moving on by a single byte keeps a valid sequence that follows directly.
        if (n == 0) {
            text::append_utf8(lossy, 0xFFFD);
            ++at;
        } else {
            lossy.append(bytes, at, n);
            at += n;
        }
    }
    write_string(out, lossy);
}

Status Codec<std::filesystem::path>::check(const std::filesystem::path& v) {
    if (!is_utf8(v.native()))
        return fail(std::string(msg::kPathNotUtf8));
    return {};
}

Status Codec<SystemTime>::read(Reader& r, SystemTime& out) {
    TimeParts p;
    if (auto s = json::read(r, p); !s)
        return s;
    // time_from knows no position, so fix supplies the reader's.
    return r.fix(time_from(p, out));
}

Status Codec<SystemTime>::read(const Value& v, Origin o, SystemTime& out) {
    TimeParts p;
    if (auto s = json::read(v, o, p); !s)
        return s;
    return time_from(p, out);
}

void Codec<SystemTime>::write(std::string& out, const SystemTime& v) {
    // Without the clamp, the unsigned casts below would turn a time before the epoch into a huge
    // number.
    const auto since = std::max(v.time_since_epoch(), SystemTime::duration::zero());
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(since);
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since - secs);
    json::write(out, TimeParts{static_cast<std::uint64_t>(secs.count()),
                               static_cast<std::uint32_t>(nanos.count())});
}

Status Codec<SystemTime>::check(const SystemTime& v) {
    if (v.time_since_epoch() < SystemTime::duration::zero())
        return fail(std::string(msg::kTimeBeforeEpoch));
    return {};
}

} // namespace qz::protocol::json

/*
 * Parses dates and date-times into calendar fields or seconds since 1970 plus nanoseconds, and
 * writes them back as text. A cursor walks the input once; its steps return a fixed error string,
 * or null on success. The shared date step checks only for days 1 to 31, and both parsers check
 * the month's real length after the whole text has been read. Offsets are folded into the seconds,
 * so output is in UTC with a "Z".
 */
#include "qz/protocol/datetime.hpp"

namespace qz::protocol {

namespace {

constexpr const char* kOutOfRange = "input is out of range";
constexpr const char* kInvalid = "input contains invalid characters";
constexpr const char* kTooShort = "premature end of input";
constexpr const char* kTooLong = "trailing input";

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    // January and February count towards the previous year, which puts the leap day last in a year
    // that starts in March.
    y -= m <= 2;
    // Integer division truncates toward zero, so negative years are shifted to round down: year -1
    // gives era -1 and yoe 399, keeping yoe within 0 to 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // Day within the March-based year, from 0. March maps to month 0 and February to 11; adding -3
    // wraps in unsigned arithmetic and still gives the right month.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days. For 1970-01-01, era 4 gives 584388 and doe is 135080,
    // so the sum less 719468 is 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse of days_from_civil: the same shift to eras that begin on March 1, undone at the end.
void civil_from_days(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing. The last term matters on the final day of an era:
    // doe 146096 gives 145999 / 365 = 399, where without it the result would be 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    // January and February go back to the following calendar year.
    y += m <= 2;
}

// m must be 1 to 12, since it indexes the table; parse_ymd makes sure of that before the parsers
// call this.
unsigned days_in_month(std::int64_t y, unsigned m) {
    static constexpr unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m == 2 && (y % 4 == 0 && (y % 100 != 0 || y % 400 == 0)))
        return 29;
    return kDays[m - 1];
}

constexpr std::int64_t kMinSeconds = -62167219200;  // 0000-01-01T00:00:00Z
constexpr std::int64_t kMaxSeconds = 253402300799;  // 9999-12-31T23:59:59Z

// A position in the text being parsed. A failed read leaves i at the character that stopped it, or
// at the end of the text.
struct Cursor {
    std::string_view s;
    std::size_t i = 0;

    bool done() const { return i >= s.size(); }
    // n decimal digits; the error names what stopped them.
    const char* digits(int n, unsigned& out) {
        out = 0;
        for (int k = 0; k < n; ++k) {
            if (done())
                return kTooShort;
            const char c = s[i];
            if (c < '0' || c > '9')
                return kInvalid;
            out = out * 10 + static_cast<unsigned>(c - '0');
            ++i;
        }
        return nullptr;
    }
    const char* literal(char c) {
        if (done())
            return kTooShort;
        if (s[i] != c)
            return kInvalid;
        ++i;
        return nullptr;
    }
};

const char* parse_ymd(Cursor& c, unsigned& y, unsigned& m, unsigned& d) {
    if (auto e = c.digits(4, y))
        return e;
    if (auto e = c.literal('-'))
        return e;
    if (auto e = c.digits(2, m))
        return e;
    if (m < 1 || m > 12)
        return kOutOfRange;
    if (auto e = c.literal('-'))
        return e;
    if (auto e = c.digits(2, d))
        return e;
    // A coarse check that needs no year. The real month length comes later, so parse_date reports
    // "2023-02-30x" as trailing input, not as out of range.
    if (d < 1 || d > 31)
        return kOutOfRange;
    return nullptr;
}

// v must be below 100, or the first character would not be a digit.
void two(std::string& out, unsigned v) {
    out.push_back(static_cast<char>('0' + v / 10));
    out.push_back(static_cast<char>('0' + v % 10));
}

} // namespace

Result<DateTime, std::string> parse_datetime(std::string_view text) {
    Cursor c{text};
    unsigned y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    auto fail = [](const char* e) { return unexpected(std::string(e)); };
    if (auto e = parse_ymd(c, y, mo, d))
        return fail(e);
    // Must come before the separator is looked at, because a bare date ends here.
    if (c.done())
        return fail(kTooShort);
    if (c.s[c.i] != 'T' && c.s[c.i] != 't' && c.s[c.i] != ' ')
        return fail(kInvalid);
    ++c.i;
    if (auto e = c.digits(2, h))
        return fail(e);
    if (h > 23)
        return fail(kOutOfRange);
    if (auto e = c.literal(':'))
        return fail(e);
    if (auto e = c.digits(2, mi))
        return fail(e);
    if (mi > 59)
        return fail(kOutOfRange);
    if (auto e = c.literal(':'))
        return fail(e);
    if (auto e = c.digits(2, s))
        return fail(e);
    // A leap second written as 60 is refused.
    if (s > 59)
        return fail(kOutOfRange);
    std::uint32_t nanos = 0;
    if (!c.done() && c.s[c.i] == '.') {
        ++c.i;
        int n = 0;
        while (!c.done() && c.s[c.i] >= '0' && c.s[c.i] <= '9') {
            // Digits after the ninth are consumed but dropped, so the fraction is truncated, not
            // rounded.
            if (n < 9) {
                nanos = nanos * 10 + static_cast<std::uint32_t>(c.s[c.i] - '0');
                ++n;
            }
            ++c.i;
        }
        if (n == 0)
            return fail(c.done() ? kTooShort : kInvalid);
        // Scales a short fraction up to nanoseconds: ".5" has one digit and becomes 500000000.
        for (; n < 9; ++n)
            nanos *= 10;
    }
    if (c.done())
        return fail(kTooShort);
    std::int64_t offset = 0;
    // A zone is required: "Z", "UTC" in either case, or a signed offset. Setting bit 0x20
    // lower-cases ASCII letters for the comparison.
    const char z = c.s[c.i];
    if (z == 'Z' || z == 'z') {
        ++c.i;
    } else if (text.size() - c.i >= 3 && (text[c.i] | 0x20) == 'u' &&
               (text[c.i + 1] | 0x20) == 't' && (text[c.i + 2] | 0x20) == 'c') {
        c.i += 3;
    } else if (z == '+' || z == '-') {
        ++c.i;
        unsigned oh = 0, om = 0;
        if (auto e = c.digits(2, oh))
            return fail(e);
        // The colon is optional: "+0530" and "+05:30" both give 19800 seconds.
        if (!c.done() && c.s[c.i] == ':')
            ++c.i;
        if (auto e = c.digits(2, om))
            return fail(e);
        if (oh > 23 || om > 59)
            return fail(kOutOfRange);
        offset = (static_cast<std::int64_t>(oh) * 60 + om) * 60;
        if (z == '-')
            offset = -offset;
    } else {
        return fail(kInvalid);
    }
    if (!c.done())
        return fail(kTooLong);
    if (d > days_in_month(y, mo))
        return fail(kOutOfRange);
    // Local time less its offset is UTC: 1970-01-01T01:00:00+01:00 gives 3600 - 3600 = 0.
    const std::int64_t secs = days_from_civil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s - offset;
    // The offset can carry a valid local time out of range: 0000-01-01T00:00:00+01:00 falls before
    // year 0 and is refused.
    if (secs < kMinSeconds || secs > kMaxSeconds)
        return fail(kOutOfRange);
    return DateTime{secs, nanos};
}

void append_datetime(std::string& out, const DateTime& t) {
    std::int64_t days = t.seconds / 86400;
    std::int64_t rem = t.seconds % 86400;
    // Rounds down for times before 1970: -1 second becomes day -1 with 86399 seconds left, which
    // is 1969-12-31T23:59:59Z.
    if (rem < 0) {
        rem += 86400;
        --days;
    }
    std::int64_t y = 0;
    unsigned m = 0, d = 0;
    civil_from_days(days, y, m, d);
    append_date(out, Date{static_cast<std::int32_t>(y), static_cast<std::uint8_t>(m),
                          static_cast<std::uint8_t>(d)});
    out.push_back('T');
    two(out, static_cast<unsigned>(rem / 3600));
    out.push_back(':');
    two(out, static_cast<unsigned>(rem / 60 % 60));
    out.push_back(':');
    two(out, static_cast<unsigned>(rem % 60));
    if (t.nanos != 0) {
        // Uses the shortest of 3, 6 or 9 digits that loses nothing: 500000000 is written ".500"
        // and 1500000 is written ".001500".
        std::uint32_t frac = t.nanos;
        int digits = 9;
        if (frac % 1'000'000 == 0) {
            frac /= 1'000'000;
            digits = 3;
        } else if (frac % 1'000 == 0) {
            frac /= 1'000;
            digits = 6;
        }
        char buf[9];
        // Filling from the right keeps the leading zeros.
        for (int k = digits - 1; k >= 0; --k) {
            buf[k] = static_cast<char>('0' + frac % 10);
            frac /= 10;
        }
        out.push_back('.');
        out.append(buf, static_cast<std::size_t>(digits));
    }
    out.push_back('Z');
}

std::string to_string(const DateTime& t) {
    std::string s;
    append_datetime(s, t);
    return s;
}

Result<Date, std::string> parse_date(std::string_view text) {
    Cursor c{text};
    unsigned y = 0, m = 0, d = 0;
    if (auto e = parse_ymd(c, y, m, d))
        return unexpected(std::string(e));
    if (!c.done())
        return unexpected(std::string(kTooLong));
    if (d > days_in_month(y, m))
        return unexpected(std::string(kOutOfRange));
    return Date{static_cast<std::int32_t>(y), static_cast<std::uint8_t>(m),
                static_cast<std::uint8_t>(d)};
}

void append_date(std::string& out, const Date& d) {
    std::int32_t y = d.year;
    if (y < 0) {
        out.push_back('-');
        y = -y;
    }
    // Padded to four digits, so year 5 is written "0005".
    char buf[4];
    for (int k = 3; k >= 0; --k) {
        buf[k] = static_cast<char>('0' + y % 10);
        y /= 10;
    }
    out.append(buf, 4);
    out.push_back('-');
    two(out, d.month);
    out.push_back('-');
    two(out, d.day);
}

std::string to_string(const Date& d) {
    std::string s;
    append_date(s, d);
    return s;
}

} // namespace qz::protocol

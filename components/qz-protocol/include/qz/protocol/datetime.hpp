#pragma once
// Instants in UTC and calendar dates, in their RFC 3339 / ISO 8601 text forms.

#include "qz/protocol/result.hpp"

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace qz::protocol {

// An instant in UTC: seconds since 1970-01-01T00:00:00Z and the nanoseconds within that second.
// Always inside the years 0000-9999, the range the text form can hold.
struct DateTime {
    std::int64_t seconds = 0;
    std::uint32_t nanos = 0; // 0..999'999'999

    auto operator<=>(const DateTime&) const = default;
};

// RFC 3339 with any offset, converted to UTC: "T", "t" or a space between date and time; any
// number of fraction digits (beyond 9 they are cut); offset "Z", "z", "UTC" in any case, or
// ±hh:mm. The error is the parser's message alone ("input contains invalid characters", ...).
Result<DateTime, std::string> parse_datetime(std::string_view text);
// "YYYY-MM-DDTHH:MM:SS[.fff|.ffffff|.fffffffff]Z": the fraction only when not zero, with the
// fewest of 3, 6 or 9 digits that hold it.
void append_datetime(std::string& out, const DateTime& t);
std::string to_string(const DateTime& t);

// A calendar day without a time of day.
struct Date {
    std::int32_t year = 1970;
    std::uint8_t month = 1;
    std::uint8_t day = 1;

    auto operator<=>(const Date&) const = default;
};

// "YYYY-MM-DD" naming a real day; a date-time or anything after the day fails.
Result<Date, std::string> parse_date(std::string_view text);
void append_date(std::string& out, const Date& d);
std::string to_string(const Date& d);

} // namespace qz::protocol

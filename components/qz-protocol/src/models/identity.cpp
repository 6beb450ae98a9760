/*
 * Decides whether a profile is in do-not-disturb, either until a fixed moment or within a daily
 * window of local time given as "HH:MM" text.
 */
#include "qz/protocol/models/identity.hpp"

namespace qz::protocol {
namespace {

// One or two ASCII digits at text[pos], at most `max`; advances pos.
std::optional<std::uint8_t> two_digits(std::string_view text, std::size_t& pos, unsigned max) {
    unsigned value = 0;
    std::size_t n = 0;
    while (pos < text.size() && n < 2 && text[pos] >= '0' && text[pos] <= '9') {
        value = value * 10 + static_cast<unsigned>(text[pos] - '0');
        ++pos;
        ++n;
    }
    if (n == 0 || value > max)
        return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

} // namespace

// Either part may have one digit, so "9:5" is 09:05. "24:00" exceeds the hour limit, and "123:00"
// fails because the third digit stands where the colon must be.
std::optional<TimeOfDay> parse_hh_mm(std::string_view text) {
    std::size_t pos = 0;
    const auto hour = two_digits(text, pos, 23);
    if (!hour || pos >= text.size() || text[pos] != ':')
        return std::nullopt;
    ++pos;
    const auto minute = two_digits(text, pos, 59);
    if (!minute || pos != text.size())
        return std::nullopt;
    return TimeOfDay{*hour, *minute, 0};
}

bool do_not_disturb(const Profile* profile, const DateTime& now, TimeOfDay local) {
    if (!profile)
        return false;
    if (profile->dnd_until && now < *profile->dnd_until)
        return true;
    if (!profile->dnd_schedule)
        return false;
    // A schedule with an unreadable end counts as no schedule.
    const auto start = parse_hh_mm(profile->dnd_schedule->start);
    const auto end = parse_hh_mm(profile->dnd_schedule->end);
    if (!start || !end)
        return false;
    // The end is exclusive, so equal times give an empty window. For 22:00 to 07:00 the last line
    // accepts 23:30 and 06:59 but not 07:00.
    if (*start <= *end)
        return *start <= local && local < *end;
    return local >= *start || local < *end; // the window spans midnight
}

} // namespace qz::protocol

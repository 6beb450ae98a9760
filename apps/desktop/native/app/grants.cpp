#include "app/grants.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace qz::desktop {

namespace {

bool dev_origin(const context::AppContext& c, std::string_view origin) {
    if (!c.dev_build || c.dev_url.empty())
        return false;
    std::string_view dev = c.dev_url;
    if (dev.ends_with('/'))
        dev.remove_suffix(1);
    return origin == dev;
}

bool equal_no_case(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

} // namespace

bool caller_allowed(const context::AppContext& c, const platform::Caller& caller) {
    return caller.main_frame && caller.token_ok && caller.window_label == c.main_window.label &&
           (caller.origin == c.origin || dev_origin(c, caller.origin));
}

bool granted(const context::AppContext& c, std::string_view key, const platform::Caller& caller) {
    if (!std::binary_search(c.grants.begin(), c.grants.end(), key))
        return false;
    // Every grant names the window pattern "main" and the app's own pages alone.
    return glob_match(c.main_window.label, caller.window_label) &&
           (caller.origin == c.origin || dev_origin(c, caller.origin));
}

bool glob_match(std::string_view p, std::string_view t) {
    // Iterative with one backtrack point: linear enough for short patterns, no recursion.
    std::size_t pi = 0, ti = 0, star = std::string_view::npos, mark = 0;
    while (ti < t.size()) {
        if (pi < p.size() && p[pi] == '*') {
            star = pi++;
            mark = ti;
        } else if (pi < p.size() && p[pi] == t[ti]) {
            ++pi;
            ++ti;
        } else if (star != std::string_view::npos) {
            pi = star + 1;
            ti = ++mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*')
        ++pi;
    return pi == p.size();
}

bool in_opener_scope(const context::AppContext& c, std::string_view url) {
    return std::any_of(c.opener_scope.begin(), c.opener_scope.end(),
                       [url](std::string_view p) { return glob_match(p, url); });
}

std::string rebuild_mailto(std::string_view url) {
    constexpr std::string_view kScheme = "mailto:";
    url.remove_prefix(std::min(url.size(), kScheme.size()));
    if (const auto hash = url.find('#'); hash != std::string_view::npos)
        url = url.substr(0, hash);
    const auto q = url.find('?');
    std::string out(kScheme);
    out += url.substr(0, q);
    if (q == std::string_view::npos)
        return out;
    constexpr std::array<std::string_view, 4> kKept = {"subject", "body", "cc", "bcc"};
    std::string_view rest = url.substr(q + 1);
    char sep = '?';
    while (!rest.empty()) {
        const auto amp = rest.find('&');
        const auto field = rest.substr(0, amp);
        const auto name = field.substr(0, field.find('='));
        if (std::any_of(kKept.begin(), kKept.end(),
                        [name](std::string_view k) { return equal_no_case(k, name); })) {
            out += sep;
            out += field;
            sep = '&';
        }
        if (amp == std::string_view::npos)
            break;
        rest.remove_prefix(amp + 1);
    }
    return out;
}

} // namespace qz::desktop

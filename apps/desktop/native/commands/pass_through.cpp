/*
 * Decides which page-supplied requests the REST pass-through may send. The arguments are checked
 * first: method, then path, then query shape, with the first objection returned as an error and
 * none meaning go on. Once the caller has built the full URL, a second check confirms that it
 * still lies below the API root of the session's server. The checks keep no state, and both path
 * failures share one error text.
 */
#include "commands/pass_through.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace qz::desktop::commands::pass_through {

namespace {

constexpr std::array<std::string_view, 5> kMethods = {"GET", "POST", "PUT", "PATCH", "DELETE"};
// Percent-escapes of ".", "/" and "\" would be decoded into what the plain checks refuse.
constexpr std::array<std::string_view, 3> kEscapes = {"%2e", "%2f", "%5c"};
constexpr std::string_view kRoot = "/api/v1/";

constexpr std::string_view kUnsupportedMethod = "unsupported method ";
constexpr std::string_view kInvalidPath = "invalid path ";
constexpr std::string_view kQueryNotObject = "query must be an object";

// In "/a%2Ex" the scan stops at index 2, takes "%2E" and matches "%2e". The loop bound keeps a "%"
// with fewer than two characters after it from being read past the end.
bool contains_escape(std::string_view path) {
    for (std::size_t i = 0; i + 3 <= path.size(); ++i) {
        if (path[i] != '%')
            continue;
        const std::string_view three = path.substr(i, 3);
        for (auto e : kEscapes)
            if (std::equal(three.begin(), three.end(), e.begin(), [](char a, char b) {
                    // Just the path's side is lowered, so entries in kEscapes have to be written
                    // in lower case. The cast is needed because tolower is undefined for negative
                    // char values.
                    return std::tolower(static_cast<unsigned char>(a)) == b;
                }))
                return true;
    }
    return false;
}

bool path_allowed(std::string_view path) {
    if (path.empty() || path.front() != '/' || path == "/gateway")
        return false;
    for (auto bad : {"..", "//"})
        if (path.find(bad) != std::string_view::npos)
            return false;
    // "?" and "#" would end the path part of a URL early; the query has its own argument.
    const bool control_or_special = std::any_of(path.begin(), path.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7f || c == '#' || c == '?' || c == '\\';
    });
    return !control_or_special && !contains_escape(path);
}

} // namespace

std::optional<CmdError> refusal(std::string_view method, std::string_view path,
                                const std::optional<protocol::json::Value>& query) {
    if (std::find(kMethods.begin(), kMethods.end(), method) == kMethods.end())
        return CmdError::from(std::string(kUnsupportedMethod) + std::string(method));
    if (!path_allowed(path))
        return invalid_path(path);
    // No query at all is fine; an array or a string is refused.
    if (query && !query->is_object())
        return CmdError::from(std::string(kQueryNotObject));
    return std::nullopt;
}

CmdError invalid_path(std::string_view path) {
    return CmdError::from(std::string(kInvalidPath) + std::string(path));
}

// With server S, "S/api/v1/users" leaves "/api/v1/users" and passes, while "S.x/api/v1/users"
// leaves ".x/api/v1/users" and fails. server_url must not end in a slash, or the remainder would
// lack its leading one.
bool under_root(std::string_view url, std::string_view server_url) {
    return url.size() > server_url.size() && url.starts_with(server_url) &&
           url.substr(server_url.size()).starts_with(kRoot);
}

} // namespace qz::desktop::commands::pass_through

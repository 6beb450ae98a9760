/*
 * Builds two error texts for a command's arguments: one wraps the reason a key's value was
 * refused, the other names a required key that is absent.
 */
#include "qz/protocol/json/record.hpp"

namespace qz::protocol::json::detail {

std::string arg_error(std::string_view command, std::string_view key, std::string_view inner) {
    std::string s = "invalid args `";
    s.append(key).append("` for command `").append(command).append("`: ").append(inner);
    return s;
}

std::string missing_arg(std::string_view command, std::string_view key) {
    std::string s = "command ";
    s.append(command).append(" missing required key ").append(key);
    return s;
}

} // namespace qz::protocol::json::detail

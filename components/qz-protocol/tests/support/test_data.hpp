#pragma once
// The tests' data tables (tests/data/*.json, read with the component's JSON engine) and hex.

#include "qz/protocol/json/value.hpp"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qz::test {

// A file of this component's tests/data/ (ctest runs in the component folder; a direct run
// finds it through QZ_SOURCE_DIR).
inline std::string read_data(const std::string& name) {
    std::string path = "tests/data/" + name;
    if (const char* root = std::getenv("QZ_SOURCE_DIR"))
        path = std::string(root) + "/components/qz-protocol/" + path;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A golden file of tests/data/ without its final line breaks.
inline std::string read_golden(const std::string& name) {
    std::string text = read_data(name);
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

inline protocol::json::Document load_json(const std::string& name) {
    auto doc = protocol::json::Document::parse(read_data(name));
    if (!doc)
        throw std::runtime_error(name + ": " + doc.error().message);
    return std::move(*doc);
}

// The member key of an object; throws when it is missing.
inline const protocol::json::Value& at(const protocol::json::Value& v, std::string_view key) {
    if (const auto* m = v.find(key))
        return *m;
    throw std::runtime_error("missing key " + std::string(key));
}

inline const std::string& text(const protocol::json::Value& v, std::string_view key) {
    return at(v, key).as_string();
}

// Hex text to bytes; throws on an odd length or a non-hex digit.
inline std::vector<std::uint8_t> from_hex(std::string_view hex) {
    auto digit = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')
            return (c | 0x20) - 'a' + 10;
        throw std::runtime_error("not hex");
    };
    if (hex.size() % 2 != 0)
        throw std::runtime_error("not hex");
    std::vector<std::uint8_t> out;
    out.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(digit(hex[i]) * 16 + digit(hex[i + 1])));
    return out;
}

} // namespace qz::test

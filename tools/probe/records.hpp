#pragma once
// The record registry of qz-probe: each record family registers its types from its own
// cmd_records_<area>.cpp file, and `record`, `arg` find them by name:
//
//     const RecordRegistrar<User> user{"User"};
//     const RecordRegistrar<std::vector<Message>> messages{"MessageList"};

#include "qz/protocol/json/record.hpp"

#include <functional>
#include <string>
#include <string_view>

namespace qz::probe {

// How `record` reads its input: as a whole response body, as JSON text, or captured first (as
// the gateway does when a payload precedes its tag) and then read from the captured value.
enum class RecordInput { bytes, text, captured };

struct RecordType {
    // The record read from input and written back, or the error text.
    std::function<Result<std::string, std::string>(std::string_view input, RecordInput how)> read;
    // The record read from key of a command's argument object, or the argument error text.
    std::function<Result<std::string, std::string>(const protocol::json::Document& args,
                                                   std::string_view command, std::string_view key)>
        arg;
};

void add_record_type(std::string name, RecordType type);
const RecordType* find_record_type(std::string_view name);
std::string record_type_names(); // "A, B, C"

template <class T> RecordType make_record_type() {
    namespace json = protocol::json;
    RecordType t;
    t.read = [](std::string_view input, RecordInput how) -> Result<std::string, std::string> {
        Result<T, json::Error> got = unexpected(json::Error{});
        if (how == RecordInput::captured) {
            auto v = json::from_text<json::Value>(input);
            if (!v)
                return unexpected(v.error().to_string());
            got = json::from_captured<T>(*v);
        } else if (how == RecordInput::bytes) {
            got = json::from_bytes<T>(input);
        } else {
            got = json::from_text<T>(input);
        }
        if (!got)
            return unexpected(got.error().to_string());
        return json::to_json(*got);
    };
    t.arg = [](const json::Document& args, std::string_view command,
               std::string_view key) -> Result<std::string, std::string> {
        auto got = json::read_arg<T>(args, command, key);
        if (!got)
            return unexpected(std::move(got.error()));
        return json::to_json(*got);
    };
    return t;
}

template <class T> void register_record(std::string name) {
    add_record_type(std::move(name), make_record_type<T>());
}

template <class T> struct RecordRegistrar {
    explicit RecordRegistrar(std::string name) { register_record<T>(std::move(name)); }
};

} // namespace qz::probe

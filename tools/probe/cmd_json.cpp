// record, arg and json-check: the JSON record engine from the command line.
#include "probe.hpp"
#include "records.hpp"

#include <iostream>
#include <map>

namespace qz::probe {

namespace {

// Built on the first call, so registrars in other source files can add types during static
// initialisation in whatever order those files are set up. The transparent comparison lets find
// take a string_view without making a string.
std::map<std::string, RecordType, std::less<>>& types() {
    static std::map<std::string, RecordType, std::less<>> all;
    return all;
}

// The shared ending of record and arg: the text goes to stdout, an error through fail.
int print(const Result<std::string, std::string>& r) {
    if (!r)
        return fail(r.error());
    std::cout << *r << '\n';
    return kOk;
}

const Registrar record{
    "record",
    "<Type> bytes|text|captured — reads stdin as one <Type> and prints it written back",
    [](Args args) {
        if (args.size() != 2)
            return usage("record");
        const RecordType* t = find_record_type(args[0]);
        if (!t) {
            // Lists the known names, since a misspelt type is otherwise hard to tell from one that
            // was not registered.
            std::cerr << "qz-probe record: unknown type '" << args[0]
                      << "' (known: " << record_type_names() << ")\n";
            return int{kUsage};
        }
        // Left unset here; each path that reaches the read below has assigned it, and other words
        // end in usage.
        RecordInput how;
        if (args[1] == "bytes")
            how = RecordInput::bytes;
        else if (args[1] == "text")
            how = RecordInput::text;
        else if (args[1] == "captured")
            how = RecordInput::captured;
        else
            return usage("record");
        // Stdin is read only after both arguments are accepted.
        return print(t->read(read_stdin(), how));
    }};

const Registrar arg{"arg",
                    "<Type> <command> <key> — reads stdin as a command's argument object and "
                    "prints the <Type> under <key>",
                    [](Args args) {
                        if (args.size() != 3)
                            return usage("arg");
                        const RecordType* t = find_record_type(args[0]);
                        if (!t) {
                            std::cerr << "qz-probe arg: unknown type '" << args[0] << "'\n";
                            return int{kUsage};
                        }
                        // Only the syntax is checked at this point. The type's own arg function
                        // then gets the whole document with the command and key, and finds its
                        // value there.
                        auto doc = protocol::json::Document::parse(read_stdin());
                        if (!doc)
                            return fail(doc.error().to_string());
                        return print(t->arg(*doc, args[1], args[2]));
                    }};

const Registrar json_check{"json-check", "— reads stdin as JSON text, prints ok or the error",
                           [](Args args) {
                               if (!args.empty())
                                   return usage("json-check");
                               // Any kind of JSON value will do, since it is read as a general
                               // Value and then dropped; only success or the error matters.
                               auto v = protocol::json::from_text<protocol::json::Value>(
                                   read_stdin());
                               if (!v)
                                   return fail(v.error().to_string());
                               std::cout << "ok\n";
                               return int{kOk};
                           }};

} // namespace

// A name registered twice keeps the later entry, so names must be unique across the files that
// register types.
void add_record_type(std::string name, RecordType type) {
    types().insert_or_assign(std::move(name), std::move(type));
}

// Gives nullptr for an unknown name. The pointer leads into the map, whose nodes stay in place
// when other types are added, so it remains valid.
const RecordType* find_record_type(std::string_view name) {
    auto it = types().find(name);
    return it == types().end() ? nullptr : &it->second;
}

// The map is sorted, so the list is alphabetical whatever the order of registration. The separator
// goes before each name but the first, and an empty map gives an empty string.
std::string record_type_names() {
    std::string s;
    for (const auto& [name, t] : types()) {
        if (!s.empty())
            s.append(", ");
        s.append(name);
    }
    return s;
}

} // namespace qz::probe

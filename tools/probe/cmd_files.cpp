// safe-name, unique-path and content-type: the local file-name rules.
#include "probe.hpp"
#include "qz/client/files.hpp"

#include <iostream>
#include <string>

namespace qz::probe {
namespace {

namespace files = qz::client::files;

// Takes exactly one argument, so a name with spaces must be quoted in the shell.
const Registrar safe_name{"safe-name", "<name> — prints the name made safe for the local disk",
                          [](Args args) {
                              if (args.size() != 1)
                                  return usage("safe-name");
                              // Prints the name alone on its line, with no label or quotes, so it
                              // can be compared directly with an expected name.
                              std::cout << files::safe_local_name(args[0]) << '\n';
                              return int{kOk};
                          }};

const Registrar unique_path{
    "unique-path", "<dir> <name> — prints a free path for the name in dir (creates nothing)",
    [](Args args) {
        if (args.size() != 2)
            return usage("unique-path");
        // The path is free only at the moment of the check, since nothing reserves it. native()
        // prints the plain text; streaming the path itself would add quotes.
        std::cout << files::unique_path(std::string(args[0]), args[1]).native() << '\n';
        return int{kOk};
    }};

const Registrar content_type{"content-type", "<name> — prints the MIME type guessed from the name",
                             [](Args args) {
                                 if (args.size() != 1)
                                     return usage("content-type");
                                 // Works from the name alone; the argument is never opened as a
                                 // file here.
                                 std::cout << files::guess_content_type(std::string(args[0]))
                                           << '\n';
                                 return int{kOk};
                             }};

} // namespace
} // namespace qz::probe

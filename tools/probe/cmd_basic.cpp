// help and version.
#include "probe.hpp"
#include "qz/protocol/version.hpp"

#include <iostream>

namespace qz::probe {
namespace {

// Prints from subcommands(), so there is no second list here to keep in step. Extra arguments are
// ignored, whereas version refuses them.
const Registrar help{"help", "— lists the subcommands", [](Args) {
                         std::cout << "qz-probe <subcommand> [args...]\n\nsubcommands:\n";
                         for (const auto& s : subcommands())
                             std::cout << "  " << s.name << ' ' << s.usage << '\n';
                         return int{kOk};
                     }};

// Prints the bare version on a line of its own, so a script can take the output as it is.
const Registrar version{"version", "— prints the product version", [](Args args) {
                            if (!args.empty())
                                return usage("version");
                            std::cout << qz::protocol::kVersion << '\n';
                            return int{kOk};
                        }};

} // namespace
} // namespace qz::probe

/*
 * Holds the subcommand list that registrars fill during static initialisation and that main and
 * usage search by name, with the input and error helpers the handlers share.
 */
#include "probe.hpp"

#include <algorithm>
#include <iostream>
#include <iterator>

namespace qz::probe {

namespace {
// A local static is built on first use, so registrars in other source files can add to it in
// whatever order those files are initialised.
std::vector<Subcommand>& registry() {
    static std::vector<Subcommand> all;
    return all;
}
} // namespace

void add_subcommand(Subcommand cmd) {
    auto& all = registry();
    // Inserting at the lower bound keeps the list sorted by name without a later sort.
    auto at = std::lower_bound(all.begin(), all.end(), cmd.name,
                               [](const Subcommand& s, const std::string& n) { return s.name < n; });
    all.insert(at, std::move(cmd));
}

const std::vector<Subcommand>& subcommands() { return registry(); }

std::string read_stdin() {
    std::ios::sync_with_stdio(false);
    return {std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
}

int fail(std::string_view message) {
    std::cout << "ERR: " << message << '\n';
    return kFailed;
}

int usage(std::string_view name) {
    for (const auto& s : registry()) {
        if (s.name == name) {
            std::cerr << "usage: qz-probe " << s.name << ' ' << s.usage << '\n';
            return kUsage;
        }
    }
    std::cerr << "qz-probe: unknown subcommand '" << name << "' (see qz-probe help)\n";
    return kUsage;
}

} // namespace qz::probe

#pragma once
// The subcommand registry of qz-probe.
//
// Contract for every subcommand: input on stdin where it reads data; success prints the result
// on stdout and returns kOk; a failure the component reports prints one line "ERR: <message>"
// and returns kFailed; a usage error prints usage on stderr and returns kUsage.

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qz::probe {

enum Exit : int { kOk = 0, kFailed = 1, kUsage = 2 };

using Args = std::span<const std::string_view>;
using Handler = std::function<int(Args)>;

struct Subcommand {
    std::string name;
    std::string usage; // one line: arguments and what it prints
    Handler run;
};

// Registers a subcommand; called from static registrars in the cmd_*.cpp files.
void add_subcommand(Subcommand cmd);
const std::vector<Subcommand>& subcommands();

// Helpers shared by the subcommands.
std::string read_stdin();
int fail(std::string_view message);  // prints "ERR: <message>", returns kFailed
int usage(std::string_view name);    // prints the subcommand's usage on stderr, returns kUsage

struct Registrar {
    Registrar(std::string name, std::string usage_text, Handler run) {
        add_subcommand({std::move(name), std::move(usage_text), std::move(run)});
    }
};

} // namespace qz::probe

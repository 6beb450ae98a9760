#include "probe.hpp"

#include <iostream>
#include <vector>

int main(int argc, char** argv) {
    using namespace qz::probe;
    std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::cerr << "usage: qz-probe <subcommand> [args...]   (qz-probe help lists them)\n";
        return kUsage;
    }
    for (const auto& s : subcommands()) {
        if (s.name == args.front())
            return s.run(Args(args).subspan(1));
    }
    return usage(args.front());
}

/*
 * Installs logging, then runs the subcommand named by the first argument and returns its result as
 * the exit code.
 */
#include "app/logging.hpp"
#include "probe.hpp"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <spdlog/sinks/stdout_sinks.h>
#include <vector>

int main(int argc, char** argv) {
    using namespace qz::probe;
    // Logs go to stderr, filtered like the program's: stdout carries the subcommands' output.
    qz::desktop::install_logging(qz::desktop::LogFilter::from_env(std::getenv("SPDLOG_LEVEL")),
                                 std::make_shared<spdlog::sinks::stderr_sink_mt>());
    std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::cerr << "usage: qz-probe <subcommand> [args...]   (qz-probe help lists them)\n";
        return kUsage;
    }
    // The handler gets only what follows the name: `qz-probe uuid v4` passes just "v4", which is
    // why handlers count arguments without it.
    for (const auto& s : subcommands()) {
        if (s.name == args.front())
            return s.run(Args(args).subspan(1));
    }
    return usage(args.front());
}

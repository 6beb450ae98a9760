// norvale-kelvo: the desktop program. Its start-up is the core's `run` over the Linux platform.
//
//   norvale-kelvo [--default-server URL]

#include "app/run.hpp"
#include "context/app_context.hpp"
#include "linux/linux_platform.hpp"

#include <cstdio>
#include <cstring>
#include <optional>
#include <spdlog/sinks/stdout_sinks.h>
#include <string>

int main(int argc, char** argv) {
    qz::desktop::RunOptions options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--default-server") == 0 && i + 1 < argc) {
            options.default_server = argv[++i];
        }
    }
    options.make_context = qz::desktop::context::make_app_context;
    options.log_sink = std::make_shared<spdlog::sinks::stdout_sink_mt>();
    qz::desktop::platform::qt::LinuxPlatform platform(argc, argv);
    return qz::desktop::run(platform.platform(), std::move(options));
}

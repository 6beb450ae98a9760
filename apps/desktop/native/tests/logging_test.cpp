/*
 * Covers the log filter and its installation. A filter string holds a default level and name=level
 * directives; parse rejects a bad string as a whole, while from_env falls back to a built-in
 * filter. The last test installs a filter with a stream sink and looks at the text that comes out.
 * It changes spdlog's process-wide registry, so it has to put that back.
 */
#include "app/logging.hpp"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>
#include <sstream>

namespace qz::desktop {
namespace {

using spdlog::level::level_enum;

TEST(LogFilter, PrefixMatchingByModulePath) {
    // The more specific directive wins: qz_client::gateway::x gets trace although qz_client=debug
    // fits too. A name fits only up to a "::" boundary, so qz_clientx falls back to warn.
    const auto f =
        LogFilter::parse("warn,qz_client=debug,qz_client::gateway=trace,qz_desktop_lib=off")
            .value();
    EXPECT_EQ(f.level_for("other"), level_enum::warn);
    EXPECT_EQ(f.level_for(""), level_enum::warn);
    EXPECT_EQ(f.level_for("qz_client"), level_enum::debug);
    EXPECT_EQ(f.level_for("qz_client::p2p"), level_enum::debug);
    EXPECT_EQ(f.level_for("qz_client::gateway"), level_enum::trace);
    EXPECT_EQ(f.level_for("qz_client::gateway::x"), level_enum::trace);
    EXPECT_EQ(f.level_for("qz_clientx"), level_enum::warn);
    EXPECT_EQ(f.level_for("qz_desktop_lib::commands"), level_enum::off);
    EXPECT_EQ(f.most_verbose(), level_enum::trace);
}

TEST(LogFilter, BadOrMissingFiltersFallBackToTheDefault) {
    // One bad part spoils the whole string: "info,qz_client" fails although "info" is fine on its
    // own.
    for (const char* bad : {"", " , ", "loud", "qz_client=loud", "=debug", "info,qz_client"})
        EXPECT_FALSE(LogFilter::parse(bad).has_value()) << bad;
    for (const char* v : {static_cast<const char*>(nullptr), "loud"}) {
        const auto f = LogFilter::from_env(v);
        EXPECT_EQ(f.level_for("qz_client::gateway"), level_enum::debug);
        EXPECT_EQ(f.level_for("qz_desktop_lib"), level_enum::debug);
        EXPECT_EQ(f.level_for("other"), level_enum::info);
    }
    // Level names ignore case, and spaces around commas and equals signs are skipped.
    EXPECT_EQ(LogFilter::parse("DEBUG ,  x = Warn").value().level_for("x"), level_enum::warn);
}

TEST(Logging, LoggersMadeLaterAreFilteredByName) {
    // Loggers made here keep the sink for the rest of the process: the stream must outlive them.
    static std::ostringstream out;
    // The stream is static, so text from an earlier run in the same process would still be in it.
    out.str("");
    install_logging(LogFilter::from_env(nullptr),
                    std::make_shared<spdlog::sinks::ostream_sink_mt>(out));
    logger("qz_client::later_module")->debug("client debug");
    logger("qz_desktop_lib::x")->debug("desktop debug");
    logger("third_party")->debug("other debug");
    logger("third_party")->info("other info");
    spdlog::default_logger()->flush();
    const auto text = out.str();
    EXPECT_NE(text.find("debug qz_client::later_module: client debug"), std::string::npos) << text;
    EXPECT_NE(text.find("desktop debug"), std::string::npos);
    EXPECT_EQ(text.find("other debug"), std::string::npos);
    EXPECT_NE(text.find("info third_party: other info"), std::string::npos);
    // This also drops the default logger, so a new one without sinks takes its place and later
    // default logging has somewhere harmless to go.
    spdlog::drop_all();
    spdlog::set_default_logger(std::make_shared<spdlog::logger>(""));
}

} // namespace
} // namespace qz::desktop

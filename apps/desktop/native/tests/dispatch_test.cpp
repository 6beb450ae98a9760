#include "commands/dispatch.hpp"

#include <gtest/gtest.h>

namespace qz::desktop::commands {
namespace {

TEST(Dispatch, FindsOnlyWholeNames) {
    EXPECT_NE(find_command("build_info"), nullptr);
    for (const char* name : {"Build_info", "build_info ", "", "mobile_document_scan", "build_inf"})
        EXPECT_EQ(find_command(name), nullptr) << name;
}

} // namespace
} // namespace qz::desktop::commands

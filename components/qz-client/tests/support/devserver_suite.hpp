#pragma once
// A GoogleTest suite sharing one dev server: started once for the suite, every test skipped
// when node is missing, and HOME pointed at the server's folder before each test so that a
// client finds its certificate (other suites point HOME elsewhere). The server's recorded
// requests are cleared before each test.

#include "support/devserver.hpp"

#include <cstdlib>
#include <exception>
#include <gtest/gtest.h>
#include <string>

namespace qz::client::test {

class DevServerSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!DevServer::available())
            return;
        try {
            server_ = DevServer::start().release();
        } catch (const std::exception& e) {
            start_error_ = e.what();
        }
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        if (!server_ && start_error_.empty())
            GTEST_SKIP() << "the dev server needs node";
        ASSERT_TRUE(server_) << start_error_;
        setenv("HOME", server_->home().c_str(), 1);
        server_->control_post("/requests/clear", "{}");
    }

    static inline DevServer* server_ = nullptr;
    static inline std::string start_error_;
};

} // namespace qz::client::test

#include "linux/secret/credential_store_secret.hpp"

#include "qz/protocol/uuid.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace qz::desktop::platform::linux_ {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

std::string run(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::array<char, 512> buf{};
    while (pipe && std::fgets(buf.data(), buf.size(), pipe.get()))
        out += buf.data();
    return out;
}

// Each test runs in a process of its own (CTest), so pointing the bus at nothing here reaches
// libsecret before it has connected anywhere.
TEST(SecretServiceStore, NoServiceIsUnavailable) {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/qz-no-bus", 1);
    auto store = secret_service_store("Norvale Kelvo", std::chrono::milliseconds(2000));
    EXPECT_FALSE(store->set("s", "a", "x"));
    EXPECT_FALSE(store->get("s", "a"));
    EXPECT_FALSE(store->remove("s", "a"));
}

// Runs against a real keyring: tests/with_keyring.sh starts one in a private D-Bus session
// and sets QZ_TEST_SECRET_SERVICE.
TEST(SecretServiceStore, RoundTripInTheDefaultCollection) {
    if (!std::getenv("QZ_TEST_SECRET_SERVICE"))
        GTEST_SKIP() << "no private Secret Service (run through tests/with_keyring.sh)";
    auto store = secret_service_store("Norvale Kelvo");
    const std::string service = "qz-test-" + protocol::to_string(protocol::uuid_v4());
    const std::string account = protocol::to_string(protocol::uuid_v7());
    const std::string secret = R"({"server_url":"https://localhost:8443","token":"t\u00e9"})";

    const auto absent = store->get(service, account);
    ASSERT_TRUE(absent) << absent.error();
    EXPECT_EQ(*absent, std::nullopt);
    EXPECT_EQ(store->remove(service, account).value(), false);
    ASSERT_TRUE(store->set(service, account, secret));
    ASSERT_TRUE(store->set(service, account, secret)); // replaces, not a second item
    EXPECT_EQ(store->get(service, account).value(), secret);

    const auto listed = run("secret-tool search --all service " + service + " 2>&1");
    EXPECT_THAT(listed, HasSubstr("label = Norvale Kelvo"));
    EXPECT_THAT(listed, HasSubstr("attribute.account = " + account));
    EXPECT_THAT(listed, Not(HasSubstr("xdg:schema")));
    // Exactly one item with exactly two attributes.
    EXPECT_EQ(std::count(listed.begin(), listed.end(), '['), 1) << listed;
    std::size_t attributes = 0;
    for (std::size_t at = 0; (at = listed.find("attribute.", at)) != std::string::npos; ++at)
        ++attributes;
    EXPECT_EQ(attributes, 2u) << listed;

    EXPECT_EQ(store->remove(service, account).value(), true);
    EXPECT_EQ(store->get(service, account).value(), std::nullopt);
}

} // namespace
} // namespace qz::desktop::platform::linux_

// The real installer on a marker program in a temporary prefix: replaced whole and re-run, or
// left byte for byte as it was.
#include "linux/updater_linux.hpp"

#include "qz/protocol/transport.hpp"
#include "support/await.hpp"
#include "support/https_server.hpp"
#include "support/signing.hpp"
#include "update/texts.hpp"
#include "update/updater.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace qz::desktop::platform::qt {
namespace {

namespace fs = std::filesystem;
using client::test::HttpsServer;
using client::test::Recorded;
using client::test::Reply;

// Binary mode keeps the comparison byte for byte. A missing file reads as an empty string, so a
// check on it fails instead of throwing.
std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The stream is a temporary that closes at the end of the statement, so the bytes are in the file
// on return. An existing file is emptied first; a missing folder is not created.
void write(const fs::path& p, std::string_view bytes) {
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class ExecutableUpdateTest : public ::testing::Test {
protected:
    ExecutableUpdateTest() {
        // The random number keeps test processes that run side by side out of each other's
        // folders.
        root_ = fs::temp_directory_path() / ("qz-install-" + std::to_string(std::random_device{}()));
        fs::create_directories(root_ / "home" / ".qz-dev" / "tls");
        fs::create_directories(root_ / "prefix" / "bin");
        old_home_ = std::getenv("HOME") ? std::optional<std::string>(std::getenv("HOME")) : std::nullopt;
        setenv("HOME", (root_ / "home").c_str(), 1);
        program_ = root_ / "prefix" / "bin" / "marker";
        write(program_, kOld);
        fs::permissions(program_, fs::perms::owner_all);
        // Whatever path is asked for, the answer is package_ as it stands at that moment.
        server_ = std::make_unique<HttpsServer>(cert_, [this](const Recorded&) { return Reply::text(package_); });
        // The certificate's path depends on the port, so the server has to be running before this
        // can be written.
        write(*qz::protocol::transport::local_certificate(server_->port()),
              std::string(cert_.cert_der.begin(), cert_.cert_der.end()));
    }
    ~ExecutableUpdateTest() override {
        if (old_home_) setenv("HOME", old_home_->c_str(), 1);
        fs::remove_all(root_);
    }

    // Describes a step from 1.7.0 to 1.8.0 served by the local server; the signature is the one
    // part a test chooses.
    update::FoundUpdate found(std::string signature) {
        update::FoundUpdate u;
        u.version = "1.8.0";
        u.current = "1.7.0";
        u.url = "https://localhost:" + std::to_string(server_->port()) + "/package";
        u.signature = std::move(signature);
        u.endpoint = *update::endpoint("https://localhost:" + std::to_string(server_->port()));
        return u;
    }
    // Blocks until the asynchronous download, check and installation have come to a result.
    qz::Result<void, std::string> install(ExecutableUpdate& installer, const update::FoundUpdate& u,
                                          std::string_view key) {
        return client::test::await(rt_, update::download_and_install(rt_.executor(), rt_.blocking_executor(), u, key,
                                                                     installer, nullptr));
    }
    // Directory order is unspecified, so comparing with a list works only while a single name is
    // expected.
    std::vector<std::string> bin_entries() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(program_.parent_path())) out.push_back(e.path().filename());
        return out;
    }

    // Both scripts append a line to the file named by their first argument, so the file tells
    // which of them ran: "old", or "new" with all the arguments.
    static constexpr std::string_view kOld = "#!/bin/sh\necho old >> \"$1\"\n";
    std::string package_ = "#!/bin/sh\necho \"new $*\" >> \"$1\"\n";
    fs::path root_, program_;
    std::optional<std::string> old_home_;
    client::test::Issued cert_ = client::test::self_signed();
    std::unique_ptr<HttpsServer> server_;
    // Declared last and so destroyed first, before the server and the package text.
    client::Runtime rt_{2, 2};
};

TEST_F(ExecutableUpdateTest, AVerifiedPackageReplacesTheProgramWhichRunsAgain) {
    const auto marker = root_ / "ran";
    const auto released = root_ / "released";
    // The list is a full argv with the program at its head, so the script sees the marker file as
    // $1 and "again" as $2.
    ExecutableUpdate installer(program_, {program_.string(), marker.string(), "again"},
                               [&] { write(released, "yes"); });
    const auto good = test::sign(package_);
    auto done = install(installer, found(good.signature), good.pubkey);
    ASSERT_TRUE(done) << done.error();
    EXPECT_EQ(read(program_), package_);
    // The old program had 0700 from owner_all, so 0755 is set by the installation, not carried
    // over.
    EXPECT_EQ(fs::status(program_).permissions() & fs::perms::all, static_cast<fs::perms>(0755));
    EXPECT_EQ(bin_entries(), std::vector<std::string>{"marker"}); // no temporary file left

    // The restart replaces this process's image, so it runs in a child.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // 99 tells a failed exec from the script's own 0. _exit keeps the child from running the exit
    // handlers and flushing the output buffers it shares with the test process.
    if (child == 0) {
        (void)installer.restart(); // returns only when the exec failed
        ::_exit(99);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Written by the installer's callback, which must have run before the exec, as nothing of the
    // old image runs afterwards.
    EXPECT_EQ(read(released), "yes");
    EXPECT_EQ(read(marker), "new " + marker.string() + " again\n");
}

TEST_F(ExecutableUpdateTest, AFailedVerificationLeavesTheProgramAsItWas) {
    ExecutableUpdate installer(program_, {program_.string()}, nullptr);
    const auto key = root_ / "key";
    // Both calls name the same key file, so the first refusal below turns on the signed bytes and
    // not on a foreign key.
    const auto good = test::sign(package_, "ED", key);
    const auto wrong = test::sign("#!/bin/sh\necho tampered\n", "ED", key);
    EXPECT_EQ(install(installer, found(wrong.signature), good.pubkey).error(), update::texts::kSignatureMismatch);
    // An empty key refuses the update even though the signature is good.
    EXPECT_EQ(install(installer, found(good.signature), "").error(), update::texts::kNoKey);
    EXPECT_EQ(read(program_), kOld);
    EXPECT_EQ(bin_entries(), std::vector<std::string>{"marker"});
}

} // namespace
} // namespace qz::desktop::platform::qt

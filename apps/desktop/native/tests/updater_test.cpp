/*
 * Runs the updater's address handling, version check and download against a loopback HTTPS server,
 * with a recording installer in place of the platform's. HOME points at a temporary folder during
 * each test, because the updater looks there for the server's self-signed certificate by port. So
 * serve, which writes that certificate, must run before endpoint_of. check_at goes from the
 * address to a FoundUpdate, and install takes a FoundUpdate through download and signature check
 * to the installer. Where an error ends in variable detail, only its beginning is compared.
 */
#include "update/updater.hpp"

#include "qz/protocol/transport.hpp"
#include "support/await.hpp"
#include "support/https_server.hpp"
#include "support/signing.hpp"
#include "update/texts.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

namespace qz::desktop::update {
namespace {

namespace fs = std::filesystem;
using client::test::HttpsServer;
using client::test::Recorded;
using client::test::Reply;

// Records what the updater hands the platform.
struct RecordingInstaller : platform::SelfUpdate {
    // Construction and destruction are counted on the owner, because the package itself is gone by
    // the time a test looks. Equal counts mean that no package was left open.
    struct Package : platform::SelfUpdate::Package {
        RecordingInstaller& owner;
        explicit Package(RecordingInstaller& o) : owner(o) { ++owner.begun; }
        ~Package() override { ++owner.dropped; }
        platform::Status write(std::span<const std::uint8_t> b) override {
            owner.received.append(reinterpret_cast<const char*>(b.data()), b.size());
            return platform::ok();
        }
        platform::Status install() override {
            // Kept apart from received: bytes that were written but never installed leave this
            // optional empty.
            owner.installed = owner.received;
            return platform::ok();
        }
    };
    qz::Result<std::unique_ptr<platform::SelfUpdate::Package>, std::string> begin(std::string_view v) override {
        version = v;
        return std::unique_ptr<platform::SelfUpdate::Package>(std::make_unique<Package>(*this));
    }
    platform::Status restart() override { return platform::ok(); }

    std::string version, received;
    std::optional<std::string> installed;
    int begun = 0, dropped = 0;
};

class Updater : public ::testing::Test {
protected:
    Updater() {
        home_ = fs::temp_directory_path() / ("qz-update-home-" + std::to_string(std::random_device{}()));
        fs::create_directories(home_ / ".qz-dev" / "tls");
        // Copied into a string before setenv, since the pointer from getenv may not survive the
        // change.
        old_home_ = std::getenv("HOME") ? std::optional<std::string>(std::getenv("HOME")) : std::nullopt;
        setenv("HOME", home_.c_str(), 1);
    }
    ~Updater() override {
        if (old_home_) setenv("HOME", old_home_->c_str(), 1);
        fs::remove_all(home_);
    }

    // A loopback update server whose certificate the updater finds by the development rule.
    std::unique_ptr<HttpsServer> serve(HttpsServer::Route route) {
        // The server comes first: the certificate's path depends on the port, which is known only
        // once the server exists.
        auto server = std::make_unique<HttpsServer>(cert_, std::move(route));
        write(*qz::protocol::transport::local_certificate(server->port()),
              std::string(cert_.cert_der.begin(), cert_.cert_der.end()));
        return server;
    }
    static void write(const fs::path& p, std::string_view bytes) {
        std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    Endpoint endpoint_of(const HttpsServer& s) {
        auto e = endpoint("https://localhost:" + std::to_string(s.port()));
        EXPECT_TRUE(e) << e.error();
        return *e;
    }
    // Errors from preparing and from running the check come back through the same result, so a
    // test need not know which step refused.
    qz::Result<std::optional<FoundUpdate>, std::string> check_at(const HttpsServer& s, std::string current = "1.7.0") {
        auto check = Check::prepare(rt_.executor(), endpoint_of(s), std::move(current));
        if (!check) return qz::unexpected(check.error());
        return client::test::await(rt_, check->run());
    }
    qz::Result<void, std::string> install(const FoundUpdate& u, std::string_view key, std::vector<Progress>& events) {
        return client::test::await(rt_, download_and_install(rt_.executor(), rt_.blocking_executor(), u, key, installer_,
                                                             [&](const Progress& p) { events.push_back(p); }));
    }
    // The signature passes through to_json, which adds the quotes and escapes its line breaks;
    // hence its placeholder has none around it. The other values are inserted as they are and must
    // not need escaping.
    static std::string release(std::string_view version, std::string_view url, std::string_view signature = "sig") {
        return fmt::format(R"({{"version":"{}","notes":"고침","pub_date":"2025-03-01T09:09:00Z","url":"{}","signature":{}}})",
                           version, url, qz::protocol::json::to_json(std::string(signature)));
    }

    fs::path home_;
    std::optional<std::string> old_home_;
    client::test::Issued cert_ = client::test::self_signed();
    client::Runtime rt_{2, 2};
    RecordingInstaller installer_;
};

TEST_F(Updater, EndpointChecksTheAddressAndFindsTheLocalCertificate) {
    // The blank in the host name makes the address unparsable.
    auto bad = endpoint("https://exa mple.test");
    ASSERT_FALSE(bad);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(bad.error().rfind("업데이트 서버 주소가 잘못되었습니다 (https://exa mple.test): ", 0), 0u) << bad.error();
    // The refused address is shown percent-encoded, with "{{" as "%7B%7B", while the accepted one
    // further down keeps its placeholders as written.
    EXPECT_EQ(endpoint("ftp://localhost").error(),
              "업데이트 서버 주소를 쓸 수 없습니다: ftp://localhost/updates/check/%7B%7Btarget%7D%7D/%7B%7Barch%7D%7D/%7B%7Bcurrent_version%7D%7D");
    // Port 443 when none is written; the scheme must be https for the certificate to count.
    write(*qz::protocol::transport::local_certificate(443), "not DER");
    // No port is written, so the file for 443 is found, and its content is no certificate: an
    // error, not a silent fallback.
    auto garbage = endpoint("https://127.0.0.1");
    ASSERT_FALSE(garbage);
    EXPECT_EQ(garbage.error().rfind("로컬 업데이트 인증서 오류 ", 0), 0u) << garbage.error();
    auto plain = endpoint("http://127.0.0.1");
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->certificate);
    EXPECT_EQ(plain->address, "http://127.0.0.1/updates/check/{{target}}/{{arch}}/{{current_version}}");
    // No file was written for port 8443, so the endpoint is valid and simply has no certificate of
    // its own.
    auto missing = endpoint("https://localhost:8443");
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->certificate);
    // This address also means port 443, where the broken file still lies. Success shows that the
    // file is not consulted for a host that is not local.
    auto remote = endpoint("https://updates.example.test");
    ASSERT_TRUE(remote);
    EXPECT_FALSE(remote->certificate);
}

TEST_F(Updater, CheckReadsTheReleaseOrNone) {
    std::string answer;
    unsigned status = 200;
    // The route holds references to answer and status, so changing them sets the next reply
    // without a new server.
    auto server = serve([&](const Recorded&) { return Reply::text(answer, status); });
    const std::string pkg = "https://localhost:" + std::to_string(server->port()) + "/pkg";

    status = 204;
    auto none = check_at(*server);
    ASSERT_TRUE(none) << none.error();
    EXPECT_FALSE(*none);
    ASSERT_EQ(server->requests().size(), 1u);
    // The three placeholders are filled with system, architecture and running version; the
    // expected text fits a Linux build for x86_64 only.
    EXPECT_EQ(server->requests()[0].target, "/updates/check/linux/x86_64/1.7.0");

    status = 200;
    answer = release("1.8.0", pkg);
    auto found = check_at(*server);
    ASSERT_TRUE(found && *found) << (found ? "none" : found.error());
    // The date is rewritten for display: "09:09:00Z" becomes "9:09:00.0 +00:00:00", with no
    // leading zero on the hour and the offset written out to seconds.
    EXPECT_EQ((*found)->info(), (UpdateInfo{"1.8.0", "1.7.0", "고침", "2025-03-01 9:09:00.0 +00:00:00"}));
    EXPECT_EQ((*found)->url, pkg);

    // Not above the running version: no update, whatever the server offers.
    for (std::string_view v : {"1.7.0", "1.6.9", "1.7.0-rc.1"}) {
        answer = release(v, pkg);
        auto same = check_at(*server);
        ASSERT_TRUE(same) << same.error();
        EXPECT_FALSE(*same) << v;
    }

    // All of these arrive with status 200, so the body alone is the reason for refusal. The last
    // is one byte over the limit and is reported as too large, not as bad JSON.
    const std::pair<std::string, std::string_view> refused[] = {
        {"not json", "업데이트 정보를 읽을 수 없습니다: "},
        {R"({"version":"1.8.0","signature":"s"})", "업데이트 정보를 읽을 수 없습니다: missing field `url`"},
        {release("1.8.0", "ftp://localhost/pkg"), "업데이트 파일 주소가 잘못되었습니다: ftp://localhost/pkg"},
        {release("1.8.0", "file:///etc/passwd"), "업데이트 파일 주소가 잘못되었습니다: file:///etc/passwd"},
        {release("latest", pkg), "업데이트 버전이 잘못되었습니다: latest"},
        {std::string(kMaxAnswer + 1, ' '), texts::kAnswerTooLarge},
    };
    for (const auto& [body, text] : refused) {
        answer = body;
        auto r = check_at(*server);
        // The oversized body would flood the failure message, so only its first 40 characters are
        // printed.
        ASSERT_FALSE(r) << body.substr(0, 40);
        EXPECT_EQ(r.error().rfind(text, 0), 0u) << r.error();
    }
    status = 500;
    EXPECT_EQ(check_at(*server).error(), "서버가 HTTP 500(으)로 응답했습니다");
}

TEST_F(Updater, TheLocalCertificateAllowsHttpsOnlyRedirectsIncluded) {
    auto server = serve([&](const Recorded& r) {
        // Nothing needs to listen on the target: the expected error names the address rule, not a
        // failed connection, so the redirect is refused before it is followed.
        if (r.target.starts_with("/updates/")) return Reply::text("", 302).with("location", "http://127.0.0.1:1/elsewhere");
        return Reply::text("", 404);
    });
    auto r = check_at(*server);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "https가 아닌 주소로는 받지 않습니다: http://127.0.0.1:1/elsewhere");
}

TEST_F(Updater, InstallsOnlyAVerifiedPackageReportingEveryChunk) {
    std::string package(700'000, 'x');
    // The same bytes that Reply::pattern sends below, so the signature made here fits the
    // download.
    for (std::size_t i = 0; i < package.size(); ++i) package[i] = static_cast<char>(client::test::pattern_byte(i));
    const auto key_file = home_ / "key";
    // The key file keeps this pair for the second signature at the end; the call after it passes
    // none and gets a different key.
    const auto good = test::sign(package, "ED", key_file);
    const auto other = test::sign(package);
    auto server = serve([&](const Recorded& r) {
        // Through one redirect on the same origin.
        if (r.target == "/pkg") return Reply::text("", 307).with("location", "/pkg/real");
        return Reply::pattern(package.size());
    });
    // Filled by hand, so the download is tested without a check before it.
    FoundUpdate u;
    u.version = "1.8.0";
    u.current = "1.7.0";
    u.url = "https://localhost:" + std::to_string(server->port()) + "/pkg";
    u.signature = good.signature;
    u.endpoint = endpoint_of(*server);

    std::vector<Progress> events;
    auto done = install(u, good.pubkey, events);
    ASSERT_TRUE(done) << done.error();
    EXPECT_EQ(installer_.installed, package);
    EXPECT_EQ(installer_.version, "1.8.0");
    ASSERT_FALSE(events.empty());
    std::uint64_t last = 0;
    for (const auto& e : events) {
        // Strictly greater, starting from 0: each report must add at least one byte. Ending at the
        // package size then shows that the last bytes were reported too.
        EXPECT_GT(e.downloaded, last);
        EXPECT_EQ(e.total, package.size());
        last = e.downloaded;
    }
    EXPECT_EQ(last, package.size());

    // Another key, or no key at all: nothing installed. Without a key nothing is fetched.
    installer_ = {};
    // Counted before the call with an empty key; the same number afterwards shows that the server
    // was not asked.
    const auto requests = server->requests().size();
    events.clear();
    EXPECT_EQ(install(u, "", events).error(), texts::kNoKey);
    EXPECT_EQ(server->requests().size(), requests);
    EXPECT_EQ(install(u, other.pubkey, events).error(), texts::kOtherKey);
    // Both refusals come before the platform is asked to begin a package.
    EXPECT_EQ(installer_.begun, 0);

    // Signed by the right key, but not this package: downloaded, refused, dropped.
    u.signature = test::sign("another package", "ED", key_file).signature;
    // The key matches, so this mismatch shows only once the content is compared, and by then a
    // package has been begun.
    EXPECT_EQ(install(u, good.pubkey, events).error(), texts::kSignatureMismatch);
    EXPECT_FALSE(installer_.installed);
    EXPECT_EQ(installer_.begun, 1);
    // The refused package is destroyed without install being called.
    EXPECT_EQ(installer_.dropped, 1);
}

} // namespace
} // namespace qz::desktop::update

/*
 * Checks which certificates the client trusts: for a loopback address, a file under HOME named
 * after the port becomes the sole trust anchor, while other addresses keep the platform's trust.
 * The fixture gives each test a fresh HOME, the tests place certificates or garbage there, and
 * then examine the resulting settings or connect to live HttpsServer instances. With a live server
 * the file is written after the server starts, because its name needs the port the system chose.
 */
#include "qz/client/transport.hpp"

#include "qz/client/texts.hpp"
#include "qz/protocol/transport.hpp"
#include "qz/protocol/url.hpp"
#include "support/await.hpp"
#include "support/https_server.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>

namespace asio = boost::asio;
using namespace qz::client;
using namespace qz::client::test;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

namespace fs = std::filesystem;

class TransportTls : public ::testing::Test {
protected:
    TransportTls() {
        // The random suffix keeps test processes that run at the same time out of each other's
        // folders.
        home_ = fs::temp_directory_path() / ("qz-home-" + std::to_string(std::random_device{}()));
        // write() does not create folders, so the certificate folder has to exist first.
        fs::create_directories(home_ / ".qz-dev" / "tls");
        setenv("HOME", home_.c_str(), 1);
    }
    ~TransportTls() override { fs::remove_all(home_); }

    // Asks the protocol library for the path, so that tests write exactly where the client looks.
    fs::path cert_file(std::uint16_t port) const { return *qz::protocol::transport::local_certificate(port); }

    void write(const fs::path& p, std::string_view bytes) const {
        // Binary mode keeps DER bytes unchanged; an existing file is replaced.
        std::ofstream out(p, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    void install(std::uint16_t port, const Issued& c) const {
        // The file holds the DER form, not the PEM that the server loads.
        write(cert_file(port), std::string_view(reinterpret_cast<const char*>(c.cert_der.data()), c.cert_der.size()));
    }
    // A PEM file standing in for the platform's CA bundle.
    fs::path platform_bundle(const Issued& c) const {
        // The name is fixed, so a second call in the same test replaces the first bundle.
        auto p = home_ / "bundle.pem";
        write(p, c.cert_pem);
        return p;
    }

    // Sends one GET and waits for its result. A client that cannot be created fails the test,
    // while a failed request comes back as the error for the caller to judge.
    qz::Result<Response, ClientError> get(HttpSettings s, const std::string& url) {
        auto c = HttpClient::create(rt.executor(), std::move(s));
        EXPECT_TRUE(c.has_value());
        Request r;
        r.url = url;
        return await(rt, (*c)->send(std::move(r)));
    }

    // Dereferences the parse result unchecked, so pass only well-formed addresses.
    static qz::protocol::Url url(const std::string& text) { return *qz::protocol::Url::parse(text); }
    static qz::protocol::Url local(std::uint16_t port) { return url("https://localhost:" + std::to_string(port) + "/"); }
    static std::string wss(std::string_view host, std::uint16_t port) {
        return "wss://" + std::string(host) + ":" + std::to_string(port) + "/api/v1/gateway";
    }

    fs::path home_;
    Runtime rt{2};
};

TEST_F(TransportTls, CertificateFileDecidesTheTrustOfALoopbackServerOnly) {
    const Issued dev = self_signed();
    install(9001, dev);
    write(cert_file(9002), "not a certificate");
    // A folder at this path exists but cannot be read as a file, which gives a file error instead
    // of a certificate error.
    fs::create_directories(cert_file(9003));
    // Serves the addresses without a port, whose scheme's default is 443.
    write(cert_file(443), "garbage for the default port");
    std::string der(dev.cert_der.begin(), dev.cert_der.end());
    // The certificate itself is valid; the single extra byte must be enough to refuse the file.
    write(cert_file(9004), der + "x");

    // kDefault is success without an anchor and kAnchor success with one; kTransport and
    // kFileError are the two kinds of failure.
    enum Want { kDefault, kAnchor, kTransport, kFileError };
    struct Case {
        std::string address;
        Want want;
    };
    const std::vector<Case> cases{
        {"https://localhost:9001", kAnchor},
        {"https://127.0.0.1:9001/base", kAnchor},
        {"https://[::1]:9001", kAnchor},
        {"https://localhost:9000", kDefault},          // no file for this port
        {"https://LOCALHOST:9002", kTransport},        // garbage
        {"https://localhost:9004", kTransport},        // a certificate with bytes after it
        {"https://localhost:9003", kFileError},        // a folder in the file's place
        {"https://example.test:9002", kDefault},       // not loopback: the file is never read
        {"https://localhost.example:9002", kDefault},
        {"https://localhost", kTransport},             // https without a port looks for 443
        {"wss://127.0.0.9", kTransport},               // so does wss
        {"gopher://127.0.0.1/", kDefault},             // no default port, no file
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        // Two layers: the outer result says whether the lookup worked, the inner optional whether
        // an anchor was found. No file is therefore a success with an empty optional.
        auto tls = transport::client_tls(url(c.address));
        switch (c.want) {
        case kDefault:
            ASSERT_TRUE(tls.has_value());
            EXPECT_FALSE(tls->has_value());
            break;
        case kAnchor:
            ASSERT_TRUE(tls.has_value());
            EXPECT_TRUE(tls->has_value());
            break;
        case kTransport:
            ASSERT_FALSE(tls.has_value());
            EXPECT_EQ(tls.error().display(), texts::kTransport);
            EXPECT_TRUE(tls.error().is<ClientError::Other>());
            break;
        case kFileError:
            ASSERT_FALSE(tls.has_value());
            EXPECT_EQ(tls.error().display(), "파일 오류: Is a directory");
            break;
        }
    }
    // The path depends on the port alone; no file for 8443 was written.
    EXPECT_THAT(cert_file(8443).string(), ::testing::EndsWith("/.qz-dev/tls/localhost-8443.der"));
    EXPECT_EQ(transport::bad().display(), "암호화된 통신을 확인할 수 없습니다. 서버와 앱 버전을 확인해 주세요.");
}

TEST_F(TransportTls, BuilderSettings) {
    install(9001, self_signed());
    auto loop = transport::builder(local(9001));
    ASSERT_TRUE(loop.has_value());
    EXPECT_TRUE(loop->no_proxy);
    EXPECT_TRUE(loop->tls.has_value());
    EXPECT_EQ(loop->user_agent, "qz-client/1.7.0");
    EXPECT_EQ(loop->connect_timeout, std::chrono::seconds(10));
    // The ten seconds limit connecting only; neither the whole request nor a stalled body has a
    // time limit by default.
    EXPECT_FALSE(loop->total_timeout || loop->stall_timeout);

    // Same port as the installed file, so only the host name can explain the missing anchor.
    auto remote = transport::builder(url("https://example.test:9001"));
    ASSERT_TRUE(remote.has_value());
    EXPECT_FALSE(remote->no_proxy);
    EXPECT_FALSE(remote->tls.has_value());

    // An unusable file must make the builder fail, not fall back to the platform's trust.
    write(cert_file(9002), "junk");
    auto broken = transport::builder(local(9002));
    ASSERT_FALSE(broken.has_value());
    EXPECT_EQ(broken.error().display(), texts::kTransport);
}

TEST_F(TransportTls, LocalCertificateIsTheOnlyTrustAnchor) {
    const Issued dev = self_signed();
    const Issued other_ca = authority("Other Authority");
    HttpsServer trusted(dev, [](const Recorded&) { return Reply::text("dev"); });
    HttpsServer foreign(signed_by(other_ca), [](const Recorded&) { return Reply::text("foreign"); });
    install(trusted.port(), dev);
    // The foreign server presents a certificate from the other authority, so the file installed
    // for its port deliberately does not match.
    install(foreign.port(), dev);
    const auto bundle = platform_bundle(other_ca);

    auto ok = get(*transport::builder(local(trusted.port())), trusted.url());
    ASSERT_TRUE(ok.has_value()) << ok.error().debug();
    EXPECT_EQ(std::string(ok->body.begin(), ok->body.end()), "dev");

    // The platform trusts the other authority; the local anchor still rejects its certificate.
    auto anchored = *transport::builder(local(foreign.port()));
    anchored.platform_ca_file = bundle;
    auto refused = get(anchored, foreign.url());
    ASSERT_FALSE(refused.has_value());
    EXPECT_TRUE(refused.error().is<ClientError::Network>());
    // The handshake failed before any HTTP was sent, so the server saw no request.
    EXPECT_EQ(foreign.requests().size(), 0u);

    // Without the anchor the same platform trust accepts it: the anchor replaced it whole.
    auto platform = *transport::builder(url("https://example.test:" + std::to_string(foreign.port())));
    platform.platform_ca_file = bundle;
    platform.no_proxy = true;
    auto accepted = get(platform, foreign.url());
    ASSERT_TRUE(accepted.has_value()) << accepted.error().debug();
}

TEST_F(TransportTls, HostNamesAreStillCheckedAgainstTheAnchor) {
    const Issued dev = self_signed();
    HttpsServer server(dev, [](const Recorded&) { return Reply::text("x"); });
    install(server.port(), dev);
    auto s = *transport::builder(local(server.port()));
    const std::string port = std::to_string(server.port());
    // Maps the name to loopback in the form host:port:address. The connection and the anchor are
    // then both good, and only the name is wrong, as the certificate covers localhost and the
    // loopback addresses.
    s.resolve = {"elsewhere.test:" + port + ":127.0.0.1"};
    auto out = get(s, "https://elsewhere.test:" + port + "/");
    ASSERT_FALSE(out.has_value());
    EXPECT_TRUE(out.error().is<ClientError::Network>());
}

TEST_F(TransportTls, NonLoopbackNameIgnoresTheCertificateFile) {
    Names names;
    names.dns = {"fake.test"};
    const Issued cert = self_signed(names);
    HttpsServer server(cert, [](const Recorded&) { return Reply::text("remote"); });
    // For a loopback address this file would be a transport error, so success below shows that it
    // was not used.
    write(cert_file(server.port()), "garbage that a loopback address would choke on");
    const std::string port = std::to_string(server.port());

    auto s = transport::builder(url("https://fake.test:" + port));
    ASSERT_TRUE(s.has_value());
    EXPECT_FALSE(s->tls.has_value());
    // The certificate is self-signed, so it acts as its own authority in the bundle.
    s->platform_ca_file = platform_bundle(cert);
    s->no_proxy = true; // the test machine's own proxy settings stay out of it
    s->resolve = {"fake.test:" + port + ":127.0.0.1"};
    auto out = get(*s, "https://fake.test:" + port + "/");
    ASSERT_TRUE(out.has_value()) << out.error().debug();
    EXPECT_EQ(std::string(out->body.begin(), out->body.end()), "remote");
}

bool handshake(const transport::Connector& c, std::uint16_t port, const std::string& host = "localhost") {
    asio::io_context io;
    asio::ssl::stream<asio::ip::tcp::socket> s(io, *c.context);
    boost::system::error_code ec;
    s.lowest_layer().connect({asio::ip::make_address(host == "[::1]" ? "::1" : "127.0.0.1"), port}, ec);
    if (ec || !transport::secure(s, host)) return false;
    s.handshake(asio::ssl::stream_base::client, ec);
    return !ec;
}

TEST_F(TransportTls, WebSocketConnectorTrustsOnlyTheLocalCertificate) {
    // Two wrong schemes and a host with a space: each has to be refused before any connection is
    // made.
    for (auto text : {"ws://localhost:9001/", "https://localhost:9001/", "wss://exa mple/"}) {
        auto refused = transport::connector(text);
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error().display(), texts::kTransport);
    }
    auto plain = transport::connector("ws://localhost:9001/");
    ASSERT_FALSE(plain.has_value());
    EXPECT_EQ(plain.error().display(), texts::kTransport);

    const Issued dev = self_signed();
    HttpsServer trusted(dev, [](const Recorded&) { return Reply::text(""); });
    HttpsServer foreign(signed_by(authority("Other Authority")), [](const Recorded&) { return Reply::text(""); });
    install(trusted.port(), dev);
    install(foreign.port(), dev);

    auto good = transport::connector(wss("localhost", trusted.port()));
    ASSERT_TRUE(good.has_value());
    EXPECT_TRUE(good->local_anchor);
    EXPECT_TRUE(handshake(*good, trusted.port()));
    // The connector was made for localhost, but the name to check is given per stream, so it also
    // serves 127.0.0.1.
    EXPECT_TRUE(handshake(*good, trusted.port(), "127.0.0.1"));
    EXPECT_FALSE(handshake(*good, trusted.port(), "elsewhere.test")); // names are still checked

    auto bad = transport::connector(wss("127.0.0.1", foreign.port()));
    // Creating the connector succeeds because the file is a valid certificate; the mismatch shows
    // only in the handshake.
    ASSERT_TRUE(bad.has_value());
    EXPECT_FALSE(handshake(*bad, foreign.port()));

    auto remote = transport::connector(wss("example.test", trusted.port()));
    ASSERT_TRUE(remote.has_value());
    EXPECT_FALSE(remote->local_anchor);
    // The handshake uses the default name localhost, which the certificate covers, so the refusal
    // comes from missing trust and not from the name.
    EXPECT_FALSE(handshake(*remote, trusted.port())); // the platform does not know the dev certificate
}

} // namespace

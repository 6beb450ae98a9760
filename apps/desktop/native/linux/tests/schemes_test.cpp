#include "linux/app_page.hpp"
#include "linux/page_bridge.hpp"
#include "linux/schemes.hpp"
#include "qt_app.hpp"

#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <array>
#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <thread>

using namespace qz::desktop;
using platform::qt::AppSchemeHandler;
using platform::qt::BlobStore;
using platform::qt::PageBridge;
using platform::qt::QtSchemes;
using platform::qt::testing::gui_app;
using platform::qt::testing::spin_until;

namespace {

std::vector<std::uint8_t> brotli(std::string_view s) {
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(s.size()) + 16);
    // Room available on the way in, bytes written on the way out.
    std::size_t size = out.size();
    BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, s.size(),
                          reinterpret_cast<const std::uint8_t*>(s.data()), &size, out.data());
    out.resize(size);
    return out;
}

constexpr std::string_view kPage =
    "<!doctype html><html lang=\"ko\"><body>안녕하세요</body></html>";

// The engine itself asks the app scheme: a page at the app origin, its scripts run by the test.
class AppScheme : public ::testing::Test {
protected:
    void SetUp() override {
        gui_app();
        // The bytes, the entry and the table are members because the handler goes on reading them
        // after SetUp has returned. They are filled in this order, each from the one before.
        page_bytes_ = brotli(kPage);
        assets_ = {context::Asset{"/index.html", "text/html", page_bytes_, kPage.size()}};
        table_ = context::AssetTable{.assets = assets_, .script_hashes = {}, .html_hashes = {}};
        profile_ = std::make_unique<QWebEngineProfile>();
        handler_ = new AppSchemeHandler(table_, QUrl("qzapp://localhost"), blobs_, profile_.get());
        profile_->installUrlSchemeHandler("qzapp", handler_);
        install(
            profile_.get()); // before the first load: a document keeps the handlers it began with
        page_ = std::make_unique<QWebEnginePage>(profile_.get());
        bool loaded = false;
        // Only the first load: later ones (the tests navigate) must not reach this frame's flag.
        const auto first = QObject::connect(page_.get(), &QWebEnginePage::loadFinished,
                                            [&](bool ok) { loaded = ok; });
        page_->load(QUrl("qzapp://localhost/"));
        const bool done = spin_until([&] { return loaded; });
        // Comes before the ASSERT, which returns from SetUp on failure: the lambda writes to
        // loaded, which dies with this frame.
        QObject::disconnect(first);
        ASSERT_TRUE(done);
    }
    void TearDown() override {
        // Qt WebEngine requires a page to be gone before its profile.
        page_.reset();
        profile_.reset();
    }
    // Lets a derived fixture put further schemes on the profile. SetUp calls it once, after the
    // qzapp handler is in place and before the page exists.
    virtual void install(QWebEngineProfile*) {}

    // Runs `script` (ending in a promise) in the page and answers its settled text.
    QString run(const QString& script) {
        // Clears window.__r before the promise starts, so the outcome of an earlier run cannot be
        // taken for this one. A rejection is stored as text too, beginning with "threw", and ends
        // the wait like a success.
        page_->runJavaScript(
            "window.__r = undefined; (" + script +
            ").then(v => window.__r = String(v), e => window.__r = 'threw ' + e);");
        // One question at a time; a late answer lands in shared state, never on a dead frame.
        struct Poll {
            bool asking = false;
            std::optional<QString> result;
        };
        auto poll = std::make_shared<Poll>();
        spin_until([&] {
            if (!poll->asking && !poll->result) {
                poll->asking = true;
                // Not settled yet reads as null, and the next turn of the loop asks again. A
                // promise that settles with undefined is still noticed, because String(undefined)
                // is the text "undefined".
                page_->runJavaScript("window.__r === undefined ? null : window.__r",
                                     [poll](const QVariant& v) {
                                         poll->asking = false;
                                         if (!v.isNull() && v.isValid()) {
                                             poll->result = v.toString();
                                         }
                                     });
            }
            return poll->result.has_value();
        });
        // No result after spin_until's 20 s becomes a text of its own, so the caller's comparison
        // fails and shows why.
        return poll->result.value_or("no answer");
    }

    // Method and path are pasted into single-quoted JavaScript as they are, so neither may hold a
    // quote or a backslash. A completed request gives the status, a space and the body read as
    // UTF-8, such as "200 raw"; a failed one gives "error" with no status.
    static QString xhr(const QString& method, const QString& path) {
        return "new Promise(r => { const x = new XMLHttpRequest(); x.open('" + method + "', '" +
               path +
               "'); x.responseType = 'arraybuffer'; x.onload = () => r(x.status + ' ' + "
               "new TextDecoder().decode(x.response)); x.onerror = () => r('error'); x.send(); })";
    }

    std::vector<std::uint8_t> page_bytes_;
    std::array<context::Asset, 1> assets_;
    context::AssetTable table_;
    BlobStore blobs_;
    std::unique_ptr<QWebEngineProfile> profile_;
    AppSchemeHandler* handler_ = nullptr;
    std::unique_ptr<QWebEnginePage> page_;
};

} // namespace

TEST_F(AppScheme, ServesTheTableToItsOwnPage) {
    // kPage names no character set, so UTF-8 here has to come from the content type it was served
    // with.
    EXPECT_EQ(run("Promise.resolve(document.body.textContent + ' ' + document.characterSet)"),
              "안녕하세요 UTF-8");
    EXPECT_EQ(run(xhr("GET", "/index.html")),
              "200 " + QString::fromUtf8(kPage.data(), kPage.size()));
    // The page sees no status for a refusal: the handler fails the request, and that arrives as
    // onerror.
    EXPECT_EQ(run(xhr("GET", "/missing.js")), "error");
    EXPECT_EQ(run(xhr("POST", "/index.html")), "error");
}

TEST_F(AppScheme, RawAnswerIsReadOnceAndOnlyByTheAppOrigin) {
    const auto id = blobs_.put({'r', 'a', 'w'});
    const QString url = "/__qz/blob/" + QString::fromStdString(qz::protocol::to_string(id));
    EXPECT_EQ(run(xhr("GET", url)), "200 raw");
    EXPECT_EQ(run(xhr("GET", url)), "error") << "a second read finds nothing";
    EXPECT_EQ(run(xhr("GET", "/__qz/blob/not-an-id")), "error");

    // A document elsewhere (here: about:blank, no app origin) never gets the bytes.
    const auto other = blobs_.put({'x'});
    bool loaded = false;
    const auto elsewhere = QObject::connect(page_.get(), &QWebEnginePage::loadFinished, [&](bool) { loaded = true; });
    page_->setHtml("<p>elsewhere</p>", QUrl("https://elsewhere.test/"));
    const bool done = spin_until([&] { return loaded; });
    QObject::disconnect(elsewhere);
    ASSERT_TRUE(done);
    // The full address is needed, since a bare path would be resolved against the document now
    // shown.
    const QString away =
        "qzapp://localhost/__qz/blob/" + QString::fromStdString(qz::protocol::to_string(other));
    // This blob has not been read before, so the error cannot come from its being used up.
    EXPECT_EQ(run(xhr("GET", away)), "error");
}

// A scheme of the core ("qzfile"): its handler answers later, from another thread.
class CoreScheme : public AppScheme {
protected:
    // The handler returns without answering. Each request gets a worker that owns the responder,
    // and known is worked out beforehand so the worker needs nothing from the request.
    void install(QWebEngineProfile* profile) override {
        schemes_.register_scheme("qzfile", [this](platform::SchemeRequest request,
                                                  platform::SchemeResponder respond) {
            asked_.push_back(request.method + " " + request.path);
            const bool known = request.path == "/0196a0c2-0000-7000-8000-000000000001";
            workers_.emplace_back([respond = std::move(respond), known] {
                respond(
                    known
                        ? platform::SchemeResponse{200, "image/png", {}, {kPng.begin(), kPng.end()}}
                        : platform::SchemeResponse{404, "text/plain", {}, {}});
            });
        });
        schemes_.install(profile);
    }
    void TearDown() override {
        // Destroying a joinable std::thread ends the program. The join also comes before the base
        // TearDown, so no worker is still answering while the page and profile go away.
        for (auto& w : workers_) {
            w.join();
        }
        AppScheme::TearDown();
    }

    // A 1×1 PNG.
    static constexpr std::array<std::uint8_t, 67> kPng = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
        0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
        0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00, 0x0a, 0x49, 0x44, 0x41, 0x54, 0x78,
        0x9c, 0x63, 0x00, 0x01, 0x00, 0x00, 0x05, 0x00, 0x01, 0x0d, 0x0a, 0x2d, 0xb4, 0x00,
        0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    // Gives QtSchemes its way back to the main thread: the task is queued for the application
    // object, so a worker's answer takes effect when the event loop next turns, here inside run.
    QtSchemes schemes_{[](std::function<void()> task) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task),
                                  Qt::QueuedConnection);
    }};
    std::vector<std::thread> workers_;
    std::vector<std::string> asked_;
};

TEST_F(CoreScheme, AnsweredFromAnotherThreadOnTheMainOne) {
    const auto image = [&](const QString& id) {
        return run("new Promise(r => { const i = new Image(); i.onload = () => r('loaded ' + "
                   "i.naturalWidth); "
                   "i.onerror = () => r('failed'); i.src = 'qzfile://localhost/" +
                   id + "'; })");
    };
    // The 1 is the natural width of kPng, which proves that the bytes arrived and were decoded.
    EXPECT_EQ(image("0196a0c2-0000-7000-8000-000000000001"), "loaded 1");
    EXPECT_EQ(image("0196a0c2-0000-7000-8000-000000000002"), "failed");
    // The path keeps its leading slash and leaves out the host. The order is certain because each
    // run waits for its image before the next begins.
    EXPECT_EQ(asked_, (std::vector<std::string>{"GET /0196a0c2-0000-7000-8000-000000000001",
                                                "GET /0196a0c2-0000-7000-8000-000000000002"}));
}

TEST_F(AppScheme, BridgeTrustsTheTokenAndTellsThePagesOrigin) {
    std::vector<std::pair<std::string, platform::Caller>> calls;
    auto* bridge = new PageBridge(
        page_.get(), "main", "qzapp://localhost", blobs_,
        [&](std::string_view text, const platform::Caller& c) { calls.emplace_back(text, c); });
    // The token belongs to the bridge, not the page: a second bridge on the same page with the
    // same settings gets a different one.
    EXPECT_EQ(bridge->launch_token().size(), 64);
    EXPECT_NE(bridge->launch_token(),
              PageBridge(page_.get(), "main", "qzapp://localhost", blobs_, {}).launch_token());

    bridge->call(bridge->launch_token(), "{\"id\":1}");
    // One character changed (a token may well begin with "0" itself).
    const QString token = bridge->launch_token();
    bridge->call(QString(token[0] == u'0' ? u'1' : u'0') + token.mid(1), "{\"id\":2}");
    bridge->call("", "{\"id\":3}");
    // A wrong or empty token does not drop the call. It still reaches the handler, marked with
    // token_ok false, so refusing it is up to the receiver.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].first, "{\"id\":1}");
    EXPECT_TRUE(calls[0].second.token_ok);
    EXPECT_EQ(calls[0].second.origin, "qzapp://localhost");
    EXPECT_EQ(calls[0].second.window_label, "main");
    EXPECT_FALSE(calls[1].second.token_ok);
    EXPECT_FALSE(calls[2].second.token_ok);
}

TEST_F(AppScheme, RawAnswerTravelsAsAOneTimeAddress) {
    auto* bridge = new PageBridge(page_.get(), "main", "qzapp://localhost", blobs_, {});
    QString line;
    QObject::connect(bridge, &PageBridge::message, [&](const QString& text) { line = text; });
    std::thread([bridge] { bridge->send_raw(7, {'o', 'n', 'c', 'e'}); }).join(); // any thread
    // The join shows that send_raw has returned, but the message may still be waiting for the main
    // loop.
    ASSERT_TRUE(spin_until([&] { return !line.isEmpty(); }));
    const QString prefix = "{\"id\":7,\"blob\":\"qzapp://localhost/__qz/blob/";
    ASSERT_TRUE(line.startsWith(prefix)) << line.toStdString();
    ASSERT_TRUE(line.endsWith("\"}"));
    // Cuts the address out of the line: it starts at index 16, after {"id":7,"blob":", and the 2
    // takes off the closing quote and brace.
    const QString url =
        line.mid(line.indexOf("qzapp://"), line.size() - line.indexOf("qzapp://") - 2);
    EXPECT_EQ(run(xhr("GET", url)), "200 once");
    EXPECT_EQ(run(xhr("GET", url)), "error");
}

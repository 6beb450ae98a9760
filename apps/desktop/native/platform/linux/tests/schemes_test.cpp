/*
 * Tests the app scheme through a real web engine page instead of calling its handler directly.
 * Each test starts with a table of one Brotli-compressed page, loaded from the app origin, and
 * then runs requests as script inside the document. Each request comes back as one line of text to
 * compare, so a refusal and a served body are checked the same way.
 */
#include "platform/linux/app_page.hpp"
#include "platform/linux/schemes.hpp"
#include "qt_app.hpp"

#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <array>
#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

using namespace qz::desktop;
using platform::qt::AppSchemeHandler;
using platform::qt::BlobStore;
using platform::qt::testing::gui_app;
using platform::qt::testing::spin_until;

namespace {

// `size` goes in as the room available and comes out as the bytes written, so the buffer starts at
// the encoder's upper bound and is cut down afterwards.
std::vector<std::uint8_t> brotli(std::string_view s) {
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(s.size()) + 16);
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
        page_bytes_ = brotli(kPage);
        // The last value is the length before compression, not that of `page_bytes_`: 66 bytes, of
        // which the five Hangul syllables take 15.
        assets_ = {context::Asset{"/index.html", "text/html", page_bytes_, kPage.size()}};
        table_ = context::AssetTable{.assets = assets_, .script_hashes = {}, .html_hashes = {}};
        profile_ = std::make_unique<QWebEngineProfile>();
        handler_ = new AppSchemeHandler(table_, QUrl("qzapp://localhost"), blobs_, profile_.get());
        // The handler must be in place before the page loads, or the engine has nothing to answer
        // the address with.
        profile_->installUrlSchemeHandler("qzapp", handler_);
        page_ = std::make_unique<QWebEnginePage>(profile_.get());
        bool loaded = false;
        QObject::connect(page_.get(), &QWebEnginePage::loadFinished, [&](bool ok) { loaded = ok; });
        page_->load(QUrl("qzapp://localhost/"));
        ASSERT_TRUE(spin_until([&] { return loaded; }));
    }
    void TearDown() override {
        // Qt requires a profile to outlive its pages, so the page goes first.
        page_.reset();
        profile_.reset();
    }

    // Runs `script` (ending in a promise) in the page and answers its settled text.
    QString run(const QString& script) {
        // runJavaScript does not wait for a promise, so both outcomes are stored as text on
        // `window` and polled below. Clearing the slot first keeps an earlier run's answer from
        // being taken for this one.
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
                // Settled values went through String(), so a real `undefined` result is the text
                // "undefined" and the bare value only means still pending. That comes back as
                // null, and the next round asks again.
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
        // This text matches none of the expected results, so a script that never settles fails the
        // comparison.
        return poll->result.value_or("no answer");
    }

    // Only builds the script. A finished request gives the status, a space and the body, as in
    // "200 raw"; a failed one gives "error" without a status. Method and path are put between
    // single quotes as they are, so neither may contain one.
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
    // The HTML names no charset, so the second half shows whether the engine still read it as
    // UTF-8.
    EXPECT_EQ(run("Promise.resolve(document.body.textContent + ' ' + document.characterSet)"),
              "안녕하세요 UTF-8");
    // The table holds compressed bytes, but the page must receive the original text.
    EXPECT_EQ(run(xhr("GET", "/index.html")),
              "200 " + QString::fromUtf8(kPage.data(), kPage.size()));
    EXPECT_EQ(run(xhr("GET", "/missing.js")), "error");
    // The same path succeeds with GET above, so only the method can cause this error.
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
    QObject::connect(page_.get(), &QWebEnginePage::loadFinished, [&](bool) { loaded = true; });
    // The base address becomes the document's own, which makes the request below cross-origin.
    page_->setHtml("<p>elsewhere</p>", QUrl("https://elsewhere.test/"));
    ASSERT_TRUE(spin_until([&] { return loaded; }));
    // The address is written in full because a bare path would resolve against the new document's
    // host.
    const QString away =
        "qzapp://localhost/__qz/blob/" + QString::fromStdString(qz::protocol::to_string(other));
    EXPECT_EQ(run(xhr("GET", away)), "error");
}

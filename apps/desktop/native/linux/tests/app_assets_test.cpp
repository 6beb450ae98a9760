/*
 * Checks serve_asset against a four-entry table built in memory, where two entries decode to what
 * they declare and two are damaged on purpose. Each test makes its own Fixture, which compresses
 * the texts first and then lays the table over the resulting bytes. One test follows requests that
 * succeed down to type and body, the other walks a list of refused requests and the error each one
 * gets.
 */
#include "linux/app_assets.hpp"

#include <array>
#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <string>

using namespace qz::desktop;
using platform::qt::AssetError;
using platform::qt::serve_asset;

namespace {

std::vector<std::uint8_t> brotli(std::string_view s) {
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(s.size()) + 16);
    // Goes in as the room available and comes back as the bytes written, so the resize cuts off
    // the unused tail.
    std::size_t size = out.size();
    EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, s.size(),
                                      reinterpret_cast<const std::uint8_t*>(s.data()), &size,
                                      out.data()));
    out.resize(size);
    return out;
}

std::string text(const std::vector<std::uint8_t>& b) {
    return {b.begin(), b.end()};
}

struct Fixture {
    // Members initialise in declaration order: the compressed bytes must stay above assets, and
    // assets above table, or the entries would view vectors that are not built yet.
    std::vector<std::uint8_t> page = brotli("<html lang=\"ko\">안녕</html>");
    // The explicit length keeps the leading NUL; from the bare literal the string would be empty.
    std::vector<std::uint8_t> wasm = brotli(std::string("\0asm", 4));
    std::vector<std::uint8_t> longer = brotli("twelve bytes");
    // The last number is the decoded size: long.js records 6 for a text of 12 bytes. broken.css
    // holds just the first 3 bytes of a compressed stream.
    std::array<context::Asset, 4> assets{{
        {"/assets/long.js", "text/javascript", longer, 6}, // recorded shorter than it decodes
        {"/assets/ocr.wasm", "application/wasm", wasm, 4},
        {"/broken.css", "text/css", std::span<const std::uint8_t>(page).first(3), 10},
        {"/index.html", "text/html", page, std::string("<html lang=\"ko\">안녕</html>").size()},
    }};
    context::AssetTable table{.assets = assets, .script_hashes = {}, .html_hashes = {}};
};

} // namespace

TEST(AppAssets, ServesExactPathsDecompressedWithTheirType) {
    Fixture f;
    const auto page = serve_asset(f.table, "GET", "/index.html");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->content_type, "text/html; charset=utf-8");
    EXPECT_EQ(text(page->body), "<html lang=\"ko\">안녕</html>");

    const auto root = serve_asset(f.table, "GET", "/");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->body, page->body);

    const auto wasm = serve_asset(f.table, "GET", "/assets/ocr.wasm");
    ASSERT_TRUE(wasm);
    EXPECT_EQ(wasm->content_type, "application/wasm");
    EXPECT_EQ(wasm->body.size(), 4u);
}

TEST(AppAssets, RefusesWhatTheTableDoesNotHold) {
    Fixture f;
    struct Case {
        const char* method;
        const char* path;
        AssetError error;
    };
    // The first three fail on the method, whose case counts. The next four miss because paths
    // match exactly. The last two name entries that exist but cannot be decoded as recorded.
    const Case cases[] = {
        {"POST", "/index.html", AssetError::method_not_allowed},
        {"HEAD", "/index.html", AssetError::method_not_allowed},
        {"get", "/index.html", AssetError::method_not_allowed},
        {"GET", "/INDEX.HTML", AssetError::not_found},
        {"GET", "/index.html/", AssetError::not_found},
        {"GET", "/assets/", AssetError::not_found},
        {"GET", "/../etc/passwd", AssetError::not_found},
        {"GET", "/broken.css", AssetError::broken},
        {"GET", "/assets/long.js", AssetError::broken},
    };
    for (const auto& c : cases) {
        const auto r = serve_asset(f.table, c.method, c.path);
        ASSERT_FALSE(r) << c.method << " " << c.path;
        EXPECT_EQ(r.error(), c.error) << c.method << " " << c.path;
    }
}

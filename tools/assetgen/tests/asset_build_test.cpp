/*
 * Checks the asset table built from a folder of web files, and the helpers for the page policy,
 * script hashes and MIME types. The Dist fixture gives each of its tests a fresh temporary folder;
 * a test fills it through put, runs build_table on it and uses unbrotli to get back the text that
 * would be served. The remaining tests call with_policy_meta, mime_for and build_table directly
 * and need no files.
 */
#include "asset_build.hpp"

#include <brotli/decode.h>
#include <fstream>
#include <gtest/gtest.h>
#include <random>

namespace fs = std::filesystem;
using namespace qz::assetgen;

namespace {

// raw_size sets the output buffer, so a value below the true length makes the decoder report
// failure and the expectation catches it. The final resize shortens the result if raw_size was too
// large, so comparisons see only decoded bytes.
std::string unbrotli(const BuiltAsset& a) {
    std::string out(a.raw_size, '\0');
    std::size_t size = out.size();
    EXPECT_EQ(BrotliDecoderDecompress(a.brotli.size(),
                                      reinterpret_cast<const std::uint8_t*>(a.brotli.data()), &size,
                                      reinterpret_cast<std::uint8_t*>(out.data())),
              BROTLI_DECODER_RESULT_SUCCESS);
    out.resize(size);
    return out;
}

class Dist : public ::testing::Test {
protected:
    void SetUp() override {
        // The random suffix keeps test processes that run at the same time out of each other's
        // folders.
        root_ =
            fs::temp_directory_path() / ("qz-assetgen-" + std::to_string(std::random_device{}()));
        // Makes the subfolder up front, since opening an ofstream does not create missing
        // directories.
        fs::create_directories(root_ / "assets");
    }
    void TearDown() override { fs::remove_all(root_); }
    void put(const std::string& rel, const std::string& data) {
        // The stream is a temporary, closed at the end of the statement, so the data is on disk
        // before build_table reads it.
        std::ofstream(root_ / rel, std::ios::binary) << data;
    }
    fs::path root_;
};

} // namespace

TEST_F(Dist, TableHoldsEveryFileCompressedWithHashesOfScriptsOnly) {
    // The page holds non-ASCII text, and its only script is external, so it has no inline code to
    // hash.
    const std::string page =
        "<!doctype html><html lang=\"ko\"><head><meta charset=\"utf-8\"><title>t</title>"
        "<script type=\"module\" src=\"/assets/index-AbC_12-x.js\"></script></head>"
        "<body>안녕하세요</body></html>";
    put("index.html", page);
    put("assets/index-AbC_12-x.js", "");
    put("assets/pdf.worker.mjs", "export {}");
    // The length is given because the data starts with a zero byte, which would end the literal at
    // once.
    put("assets/font.woff2", std::string("\0\1\2", 3));
    put("assets/style.css", "body{}");

    const BuiltTable t = build_table(root_);
    ASSERT_EQ(t.assets.size(), 5u);
    std::vector<std::string> paths;
    for (const auto& a : t.assets) {
        paths.push_back(a.path);
    }
    // The table is expected in path order, not in the order of the put calls. The checks below
    // rely on this: index 0 is the font and index 4 the page.
    EXPECT_EQ(paths, (std::vector<std::string>{"/assets/font.woff2", "/assets/index-AbC_12-x.js",
                                               "/assets/pdf.worker.mjs", "/assets/style.css",
                                               "/index.html"}));
    EXPECT_EQ(t.assets[0].mime, "font/woff2");
    EXPECT_EQ(unbrotli(t.assets[0]), std::string("\0\1\2", 3));

    // Two scripts (.js and .mjs), sorted; SHA-256 of the empty file is a known value.
    ASSERT_EQ(t.script_hashes.size(), 2u);
    // Strictly less, so this rules out two equal hashes as well as a wrong order.
    EXPECT_LT(t.script_hashes[0], t.script_hashes[1]);
    EXPECT_NE(std::find(t.script_hashes.begin(), t.script_hashes.end(),
                        "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='"),
              t.script_hashes.end());
    for (const auto& h : t.script_hashes) {
        // An opening quote and "sha256-" take 8 characters, the base64 of 32 bytes takes 44 and
        // the closing quote 1, which makes 53.
        EXPECT_EQ(h.size(), 53u);
    }

    // The page: policy first in <head>, every script hash in script-src, the rest untouched.
    const std::string served = unbrotli(t.assets[4]);
    // The meta tag must follow <head> directly, because a policy given in a meta tag does not
    // govern content that stands before it.
    const std::string head =
        "<html lang=\"ko\"><head><meta http-equiv=\"Content-Security-Policy\" "
        "content=\"default-src 'self' ipc:; script-src 'self' 'wasm-unsafe-eval' " +
        t.script_hashes[0] + " " + t.script_hashes[1] + "; img-src";
    EXPECT_NE(served.find(head), std::string::npos) << served;
    EXPECT_NE(served.find("<meta charset=\"utf-8\"><title>t</title>"), std::string::npos);
    // at() throws for a missing key, so a page without inline scripts must still have an entry,
    // with an empty list.
    EXPECT_EQ(t.html_hashes.at("/index.html"), std::vector<std::string>{});
}

TEST_F(Dist, InlineScriptsOfAPageAreHashedIntoItsOwnPolicy) {
    // Three forms in one page: a plain inline script, an upper-case tag with src and an unquoted
    // attribute. Only the two with inline code are to be hashed, in page order.
    put("a.html", "<head></head><script>one()</script><SCRIPT src='/x.js'></SCRIPT><script "
                  "type=module>two()</script>");
    const BuiltTable t = build_table(root_);
    const auto& hashes = t.html_hashes.at("/a.html");
    EXPECT_EQ(hashes, (std::vector<std::string>{script_hash("one()"), script_hash("two()")}));
    const std::string served = unbrotli(t.assets.at(0));
    // The closing semicolon proves that nothing follows the two hashes; the folder has no script
    // files that could add their own.
    EXPECT_NE(served.find("'wasm-unsafe-eval' " + hashes[0] + " " + hashes[1] + ";"),
              std::string::npos);
}

TEST(PolicyMeta, GoesFirstIntoTheHeadWhereverItIs) {
    struct Case {
        std::string in, out;
    };
    // The @ marks where the tag is expected. The cases cover a plain head, a > inside a quoted
    // attribute, a page without a head, one without html either, and a header element that must
    // not be taken for head.
    const Case cases[] = {
        {"<html><head><title>x</title></head></html>",
         "<html><head>@<title>x</title></head></html>"},
        {"<HTML><HEAD data-x=\"a>b\"><title>", "<HTML><HEAD data-x=\"a>b\">@<title>"},
        {"<html lang=ko><body>", "<html lang=ko><head>@</head><body>"},
        {"<p>bare", "<head>@</head><p>bare"},
        {"<html><header></header><head></head>", "<html><header></header><head>@</head>"},
    };
    for (const auto& c : cases) {
        std::string expected = c.out;
        // Each expected text holds exactly one @, which is swapped for the tag with the policy
        // "P".
        expected.replace(expected.find('@'), 1,
                         "<meta http-equiv=\"Content-Security-Policy\" content=\"P\">");
        EXPECT_EQ(with_policy_meta(c.in, "P"), expected) << c.in;
    }
}

TEST(Mime, ByExtensionAnyCase) {
    EXPECT_EQ(mime_for("/index.html"), "text/html");
    EXPECT_EQ(mime_for("/a.MJS"), "text/javascript");
    EXPECT_EQ(mime_for("/ocr.wasm"), "application/wasm");
    // Only the last extension counts, so the inner .traineddata plays no part.
    EXPECT_EQ(mime_for("/kor.traineddata.gz"), "application/gzip");
    EXPECT_EQ(mime_for("/app-icon.svg"), "image/svg+xml");
    // No extension at all falls back to the generic binary type.
    EXPECT_EQ(mime_for("/LICENSE"), "application/octet-stream");
}

TEST(BuildTable, MissingFolderIsAnError) {
    // A wrong path has to throw; an empty table would pass for a successful build.
    EXPECT_THROW(build_table("/nonexistent/qz-dist"), std::runtime_error);
}

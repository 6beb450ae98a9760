/*
 * Answers a request for an embedded asset: it checks the method, turns the path into a table key,
 * and decompresses the Brotli stream into a fresh buffer. Each failure maps to its own
 * `AssetError`.
 */
#include "linux/app_assets.hpp"

#include <brotli/decode.h>

namespace qz::desktop::platform::qt {

namespace {

bool is_text(std::string_view mime) {
    return mime.starts_with("text/") || mime == "image/svg+xml" || mime == "application/json";
}

} // namespace

qz::Result<ServedAsset, AssetError> serve_asset(const context::AssetTable& table,
                                                std::string_view method, std::string_view path) {
    if (method != "GET") {
        return qz::unexpected(AssetError::method_not_allowed);
    }
    // An empty path and "/" both become "/index.html", and "/a/" becomes "/a/index.html"; "/a" is
    // looked up as it stands.
    std::string key(path.empty() ? "/" : path);
    if (key.back() == '/') {
        key += "index.html";
    }
    const context::Asset* asset = table.find(key);
    if (asset == nullptr) {
        return qz::unexpected(AssetError::not_found);
    }
    ServedAsset out;
    out.content_type = std::string(asset->mime);
    if (is_text(asset->mime)) {
        out.content_type += "; charset=utf-8";
    }
    // One byte of headroom tells a stream that decodes too long from one of the right size.
    out.body.resize(asset->size + 1);
    // Passed in as the buffer's capacity and overwritten with the decoded length. For a recorded
    // size of 100 the buffer holds 101, so a result of 101 or 99 bytes is refused.
    std::size_t size = out.body.size();
    const auto result = BrotliDecoderDecompress(asset->compressed.size(), asset->compressed.data(),
                                                &size, out.body.data());
    if (result != BROTLI_DECODER_RESULT_SUCCESS || size != asset->size) {
        return qz::unexpected(AssetError::broken);
    }
    out.body.resize(size);
    return out;
}

} // namespace qz::desktop::platform::qt

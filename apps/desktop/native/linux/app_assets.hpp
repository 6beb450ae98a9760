#pragma once
// What the app scheme serves from the embedded asset table: GET only, exact paths only (a
// folder path means its "index.html"), decompressed on request. Never reads the disk.

#include "context/app_context.hpp"
#include "qz/protocol/result.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qz::desktop::platform::qt {

struct ServedAsset {
    std::string content_type; // with "; charset=utf-8" for text kinds
    std::vector<std::uint8_t> body;
};

enum class AssetError {
    method_not_allowed, // anything but GET
    not_found,          // no such path in the table
    broken,             // the stored stream does not decompress to its recorded size
};

qz::Result<ServedAsset, AssetError> serve_asset(const context::AssetTable& table,
                                                std::string_view method, std::string_view path);

} // namespace qz::desktop::platform::qt

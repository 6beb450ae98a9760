#pragma once
// What every platform facility shares: the outcome of a request and a pixel image.

#include "qz/protocol/result.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace qz::desktop::platform {

// Success, or the platform's own error text (shown or logged as it stands).
using Status = qz::Result<void, std::string>;

inline Status ok() {
    return {};
}
inline Status failed(std::string text) {
    return qz::unexpected(std::move(text));
}

// 8-bit RGBA pixels, row by row from the top left.
struct Rgba {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels; // width * height * 4 bytes
};

} // namespace qz::desktop::platform

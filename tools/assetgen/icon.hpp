#pragma once
// The application icon, drawn in code so that every size comes from one design and no image
// file is kept in the tree: a red rounded square with a white "K". The red carries the shape of
// the monochrome tray image, which keeps the pixels whose red exceeds green and blue.

#include <cstdint>
#include <string>
#include <vector>

namespace qz::assetgen {

// size × size pixels, 8-bit RGBA, rows top to bottom, straight (not premultiplied) alpha.
std::vector<std::uint8_t> draw_icon(int size);

// A PNG file (8-bit RGBA, no interlace) of the given pixels.
std::string encode_png(const std::vector<std::uint8_t>& rgba, int width, int height);

} // namespace qz::assetgen

/*
 * Draws the icon from geometric tests on a unit square and packs RGBA pixels into a PNG byte
 * string. draw_icon places a grid of samples in each pixel, asks in_badge and then in_glyph about
 * each one, and turns the two counts into colour and alpha. encode_png takes any buffer of that
 * layout, puts a filter byte before each row, deflates the lot and wraps it in chunks. The two
 * share no state; only the byte order of the pixels joins them.
 */
#include "icon.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <zlib.h>

namespace qz::assetgen {
namespace {

struct Vec {
    double x, y;
};

// Projects p onto the line through a and b and clamps the position t to 0..1, so beyond an end the
// distance is to that end point and strokes get round caps. a and b must differ, because the
// squared length is the divisor.
double segment_distance(Vec p, Vec a, Vec b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double t =
        std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Inside the rounded square of the unit square (corner radius 0.22, margin 0.04).
bool in_badge(Vec p) {
    constexpr double kLo = 0.04, kHi = 0.96, kR = 0.22;
    // The nearest point of the inner square 0.26..0.74. Along a straight edge only one axis
    // differs, so (0.05, 0.5) is 0.21 away and inside; in a corner both do, so (0.05, 0.05) is
    // about 0.30 away and cut off.
    const double cx = std::clamp(p.x, kLo + kR, kHi - kR);
    const double cy = std::clamp(p.y, kLo + kR, kHi - kR);
    return p.x >= kLo && p.x <= kHi && p.y >= kLo && p.y <= kHi &&
           std::hypot(p.x - cx, p.y - cy) <= kR;
}

bool in_glyph(Vec p) {
    constexpr double kHalfStroke = 0.065;
    // y grows downwards. The second stroke starts at x 0.36, within the stem's 0.275 to 0.405, so
    // no gap shows between them.
    const Vec stem_top{0.34, 0.25}, stem_bottom{0.34, 0.75}, joint{0.36, 0.52};
    return segment_distance(p, stem_top, stem_bottom) <= kHalfStroke ||
           segment_distance(p, joint, {0.68, 0.25}) <= kHalfStroke ||
           segment_distance(p, {0.45, 0.45}, {0.70, 0.75}) <= kHalfStroke;
}

// Most significant byte first, as PNG wants its integers: 32 becomes 00 00 00 20.
void put_u32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((v >> shift) & 0xff));
    }
}

// The length counts the data alone, while the CRC covers type and data, hence the joined body. The
// array reference admits only four-letter literals plus their terminator.
void put_chunk(std::string& out, const char (&type)[5], const std::string& data) {
    put_u32(out, static_cast<std::uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    out += body;
    put_u32(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                                  static_cast<uInt>(body.size()))));
}

} // namespace

std::vector<std::uint8_t> draw_icon(int size) {
    constexpr int kSamples = 4; // per axis, for smooth edges at 32 px
    constexpr std::array<std::uint8_t, 3> kRed{0xe0, 0x3c, 0x31};
    // Widened before multiplying, so the product is not computed in int. The zero fill leaves
    // untouched pixels fully transparent.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * size * 4, 0);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            int badge = 0, glyph = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    // Samples sit at the middle of their sub-cells: at size 32, x 10 and sx 0 give
                    // 10.125 / 32, about 0.316.
                    const Vec p{(x + (sx + 0.5) / kSamples) / size,
                                (y + (sy + 0.5) / kSamples) / size};
                    if (in_badge(p)) {
                        ++badge;
                        // Counted only inside the badge, so glyph never exceeds badge and white
                        // stays within 0..1.
                        glyph += in_glyph(p) ? 1 : 0;
                    }
                }
            }
            // Also keeps the division below from having a zero divisor.
            if (badge == 0) {
                continue;
            }
            // Colour averaged over the covered samples; coverage becomes alpha.
            const double white = static_cast<double>(glyph) / badge;
            std::uint8_t* px = &rgba[(static_cast<std::size_t>(y) * size + x) * 4];
            for (int c = 0; c < 3; ++c) {
                // With 8 of 16 covered samples in the glyph, white is 0.5 and green becomes 60 +
                // 195 * 0.5 = 157.5, rounded to 158.
                px[c] = static_cast<std::uint8_t>(std::lround(kRed[c] + (255 - kRed[c]) * white));
            }
            // 4 covered samples of 16 give 63.75, stored as 64.
            px[3] = static_cast<std::uint8_t>(std::lround(255.0 * badge / (kSamples * kSamples)));
        }
    }
    return rgba;
}

std::string encode_png(const std::vector<std::uint8_t>& rgba, int width, int height) {
    if (rgba.size() != static_cast<std::size_t>(width) * height * 4) {
        throw std::invalid_argument("pixel count does not match the size");
    }
    std::string rows;
    rows.reserve(rgba.size() + height);
    for (int y = 0; y < height; ++y) {
        rows.push_back('\0'); // filter: none
        rows.append(reinterpret_cast<const char*>(&rgba[static_cast<std::size_t>(y) * width * 4]),
                    static_cast<std::size_t>(width) * 4);
    }
    // The worst-case size, so compress2 has room for any input. It passes the capacity in and
    // comes back as the real length, to which the string is then cut.
    uLongf packed_size = compressBound(static_cast<uLong>(rows.size()));
    std::string packed(packed_size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
                  reinterpret_cast<const Bytef*>(rows.data()), static_cast<uLong>(rows.size()),
                  Z_BEST_COMPRESSION) != Z_OK) {
        throw std::runtime_error("zlib compression failed");
    }
    packed.resize(packed_size);

    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    put_u32(header, static_cast<std::uint32_t>(width));
    put_u32(header, static_cast<std::uint32_t>(height));
    // The explicit length keeps the zero bytes, at which a plain literal would end. With the two
    // sizes this makes the 13 bytes of an IHDR.
    header +=
        std::string("\x08\x06\x00\x00\x00", 5); // 8-bit, RGBA, deflate, no filter, no interlace
    // PNG requires IHDR first and IEND last.
    put_chunk(png, "IHDR", header);
    put_chunk(png, "IDAT", packed);
    put_chunk(png, "IEND", "");
    return png;
}

} // namespace qz::assetgen

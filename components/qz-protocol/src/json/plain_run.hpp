#pragma once
// Skipping the plain bytes of a string, eight at a time: the reader stops at the quote, the
// backslash, controls and non-ASCII bytes (to check UTF-8); the writer at the bytes it escapes.

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qz::protocol::json::detail {

template <bool StopAtNonAscii> constexpr bool is_special(unsigned char c) {
    return c == '"' || c == '\\' || c < 0x20 || (StopAtNonAscii && c >= 0x80);
}

// The first special byte at or after p, or end. Each test below marks exactly the lowest
// matching byte of the word (borrows only run upwards), so the lowest mark of their union is
// the first special byte.
template <bool StopAtNonAscii> inline const char* skip_plain(const char* p, const char* end) {
#if defined(__SSE2__)
    // Sixteen bytes a step where the vector unit is part of the base instruction set.
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i space = _mm_set1_epi8(0x1F);
    while (end - p >= 16) {
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(w, quote), _mm_cmpeq_epi8(w, backslash));
        hit = _mm_or_si128(hit, _mm_cmpeq_epi8(_mm_min_epu8(w, space), w)); // w <= 0x1F
        int mask = _mm_movemask_epi8(hit);
        if constexpr (StopAtNonAscii)
            mask |= _mm_movemask_epi8(w);
        if (mask != 0)
            return p + std::countr_zero(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
        constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
        while (end - p >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            const std::uint64_t q = w ^ (kOnes * '"');
            const std::uint64_t b = w ^ (kOnes * '\\');
            std::uint64_t hit = ((q - kOnes) & ~q) | ((b - kOnes) & ~b) | ((w - kOnes * 0x20) & ~w);
            if constexpr (StopAtNonAscii)
                hit |= w;
            const std::uint64_t mask = hit & kHigh;
            if (mask != 0)
                return p + (std::countr_zero(mask) >> 3);
            p += 8;
        }
    }
    while (p != end && !is_special<StopAtNonAscii>(static_cast<unsigned char>(*p)))
        ++p;
    return p;
}

} // namespace qz::protocol::json::detail

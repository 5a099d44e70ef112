// A line's cells as bits: which may be empty, which may be filled.
#pragma once

#include <cstdint>
#include <cstring>

#include "solve/line_solver.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace solve {

// Bit c of the result: byte c of eight 0/1 bytes.
inline std::uint64_t gather_bytes(std::uint64_t bytes)
{
    return (bytes * 0x0102040810204080ull) >> 56;
}

// Bit c of not_filled and not_empty for cells[c], c < count <= 64: the
// cell may be empty, may be filled. A cell is empty when its bit 0 is set,
// filled when its bit 1 is. Cells are read sixteen at a time where the
// machine has SSE2 (every x86-64), otherwise eight.
[[gnu::always_inline]] inline void mask_cell_word(const std::uint8_t* cells, std::int32_t count,
                                                  std::uint64_t& not_filled, std::uint64_t& not_empty)
{
    static_assert(empty == 1 && filled == 2);
    constexpr std::uint64_t low_bits = 0x0101010101010101ull;
    not_filled = 0;
    not_empty = 0;
    std::int32_t c = 0;
#if defined(__SSE2__)
    // Each byte's bit 0, then its bit 1, shifted to its top bit, where the
    // byte mask reads it; the bits are inverted once for all at the end.
    std::uint64_t is_filled = 0;
    std::uint64_t is_empty = 0;
    for (; c + 16 <= count; c += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + c));
        is_empty |= std::uint64_t(std::uint32_t(_mm_movemask_epi8(_mm_slli_epi16(bytes, 7)))) << c;
        is_filled |= std::uint64_t(std::uint32_t(_mm_movemask_epi8(_mm_slli_epi16(bytes, 6)))) << c;
    }
    if (c > 0) {
        const std::uint64_t read = c == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << c) - 1;
        not_filled = ~is_filled & read;
        not_empty = ~is_empty & read;
    }
#endif
    for (; c + 8 <= count; c += 8) {
        std::uint64_t bytes = 0;
        std::memcpy(&bytes, cells + c, 8);
        not_filled |= gather_bytes(((bytes >> 1) & low_bits) ^ low_bits) << c;
        not_empty |= gather_bytes((bytes & low_bits) ^ low_bits) << c;
    }
    for (; c < count; ++c) {
        not_filled |= std::uint64_t(cells[c] != filled) << c;
        not_empty |= std::uint64_t(cells[c] != empty) << c;
    }
}

} // namespace solve

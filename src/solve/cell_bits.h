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
// cell may be empty, may be filled. Cells are read sixteen at a time where
// the machine has SSE2 (every x86-64), otherwise eight.
inline void mask_cell_word(const std::uint8_t* cells, std::int32_t count, std::uint64_t& not_filled,
                           std::uint64_t& not_empty)
{
    constexpr std::uint64_t low_bits = 0x0101010101010101ull;
    not_filled = 0;
    not_empty = 0;
    std::int32_t c = 0;
#if defined(__SSE2__)
    const __m128i filled_bytes = _mm_set1_epi8(char(filled));
    const __m128i empty_bytes = _mm_set1_epi8(char(empty));
    for (; c + 16 <= count; c += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + c));
        const auto is_filled = std::uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, filled_bytes)));
        const auto is_empty = std::uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, empty_bytes)));
        not_filled |= std::uint64_t(~is_filled & 0xffffu) << c;
        not_empty |= std::uint64_t(~is_empty & 0xffffu) << c;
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

// A line's cells as bits: which may be empty, which may be filled.
#pragma once

#include <bit>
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

// x with each set bit widened to the length bits from it upwards, in a
// register (a word, or two where the compiler has 128-bit integers).
template <typename Word>
[[gnu::always_inline]] inline Word widen_word(Word x, std::int32_t length)
{
    std::int32_t width = 1;
    for (; 2 * width <= length; width *= 2)
        x |= x << width;
    if (width < length)
        x |= x << (length - width);
    return x;
}

// Calls changed(i) for every i in [low, high) where after differs from
// before, in increasing order, comparing sixteen cells at a time where the
// machine has SSE2, then eight. changed(i) may write before[i]: each block
// of cells is compared before any of its changes is taken.
template <typename Changed>
void for_each_change(const std::uint8_t* before, const std::uint8_t* after, std::int32_t low, std::int32_t high,
                     Changed&& changed)
{
    std::int32_t i = low;
#if defined(__SSE2__)
    const auto same = [&](std::int32_t at) {
        return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(after + at)),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(before + at)));
    };
    // The changes among sixteen cells from at, compared in equal.
    const auto take = [&](std::int32_t at, __m128i equal) {
        for (auto differ = ~std::uint32_t(_mm_movemask_epi8(equal)) & 0xffffu; differ != 0; differ &= differ - 1)
            changed(at + std::countr_zero(differ));
    };
    // Sixty-four cells compared at once first: a solve changes few of a
    // line's cells, so most such blocks are passed over whole.
    for (; i + 64 <= high; i += 64) {
        const __m128i all = _mm_and_si128(_mm_and_si128(same(i), same(i + 16)), _mm_and_si128(same(i + 32), same(i + 48)));
        if (_mm_movemask_epi8(all) == 0xffff)
            continue;
        // Compared again: cheaper than holding the four across the calls.
        for (std::int32_t at = i; at < i + 64; at += 16)
            take(at, same(at));
    }
    for (; i + 16 <= high; i += 16)
        take(i, same(i));
#endif
    for (; i + 8 <= high; i += 8) {
        std::uint64_t now = 0;
        std::uint64_t then = 0;
        std::memcpy(&now, after + i, 8);
        std::memcpy(&then, before + i, 8);
        if (now == then)
            continue;
        for (std::int32_t c = i; c < i + 8; ++c)
            if (after[c] != before[c])
                changed(c);
    }
    for (; i < high; ++i)
        if (after[i] != before[i])
            changed(i);
}

} // namespace solve

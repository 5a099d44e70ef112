// Byte order of the 32-bit pixel groups of 1-bit BMP rows.
#pragma once

#include <bit>
#include <cstdint>

// The pixel groups are moved between file bytes and words with memcpy, which
// gives the byte order described below only on little-endian machines.
static_assert(std::endian::native == std::endian::little, "little-endian machines only");

// Reverses the four bytes of word in place. On a little-endian machine this
// turns four bytes read from a file into the value whose most significant
// byte is the first byte read, and back; it is its own inverse, so the reader
// and the writer share it. Bit 31 of the result is the group's leftmost pixel.
inline void to_big_endian(std::uint32_t& word)
{
    word = (word >> 24) | ((word >> 8) & 0x0000FF00u) | ((word << 8) & 0x00FF0000u) | (word << 24);
}

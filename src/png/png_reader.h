// Reads a PNG picture into the record's cells, through the system's PNG
// decoder: libspng on Linux, the Windows Imaging Component on Windows. Each
// system's file implements read_png_picture and the build links one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "core/nonogram.h"

// The first four bytes of every PNG file. A file that starts so is read as
// a PNG even when the four signature bytes after them are damaged (a
// text-mode transfer rewrites line ends there): the decoder then refuses it
// as a damaged PNG, which is what it is, rather than as a BMP.
inline bool starts_like_png(const std::uint8_t* bytes, std::size_t size)
{
    return size >= 4 && bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G';
}

// Whether one channel of a pixel, laid on white paper, is light. Samples
// and alpha are of one bit depth d, max = 2^d - 1 (255 for palette
// entries). Laid on white, the channel is (c * a + max * (max - a)) / max;
// it is light above 128 of 255, compared exactly in integers, so 16-bit
// samples are never rounded to 8 bits first. For opaque 8-bit samples this
// is c > 128, the rule of 24-bit BMP pictures; a transparent pixel is light.
inline bool is_light_channel(std::uint32_t c, std::uint32_t a, std::uint32_t max)
{
    const std::uint64_t on_white = std::uint64_t{c} * a + std::uint64_t{max} * (max - a);
    return 255 * on_white > std::uint64_t{128} * max * max;
}

// A pixel is an empty cell when its red, green and blue are all light.
inline bool is_light_png_pixel(std::uint32_t red, std::uint32_t green, std::uint32_t blue, std::uint32_t alpha,
                               std::uint32_t max)
{
    return is_light_channel(red, alpha, max) && is_light_channel(green, alpha, max) &&
           is_light_channel(blue, alpha, max);
}

// Reads the PNG picture at path into the (empty) record. Returns an empty
// view when it was read; otherwise leaves the record empty and returns the
// refusal: too_large for a picture over 999 pixels a side (decided from the
// header, before any pixel memory), not_a_png for anything the decoder
// refuses or a file that ends before its image data does, cannot_open when
// the file cannot be opened. Throws std::bad_alloc when memory runs out, as
// the BMP reader does: that is the program's lack of memory, not the file's
// fault.
std::string_view read_png_picture(Nonogram& nonogram, const std::filesystem::path& path);

// Small PNG files made by the tests themselves: chunks laid out by hand,
// the image data deflated by zlib, so that a test can damage any byte.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "bmp_fixture.h"

namespace fixture {

// The IHDR fields a test chooses; compression, filter method 0.
struct PngHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t depth = 8;
    std::uint8_t colour_type = 0;   // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
    std::uint8_t interlace = 0;
};

// One chunk: its length, type, data and the CRC of type and data.
Bytes png_chunk(std::string_view type, const Bytes& data);

// The 13 bytes of an IHDR chunk's data.
Bytes ihdr_data(const PngHeader& header);

// A PNG of header whose image data is scanlines (each row's filter byte
// then its samples, as stored), deflated into one IDAT chunk; chunks (whole,
// from png_chunk) go between IHDR and IDAT.
Bytes png_file(const PngHeader& header, const Bytes& scanlines, const std::vector<Bytes>& chunks = {});

// Samples of one row, packed at depth bits each (16-bit samples big-endian),
// after filter byte 0.
Bytes scanline(const std::vector<std::uint32_t>& samples, std::uint8_t depth);

// An 8-bit grey PNG of picture: 'X' 0, anything else 255.
Bytes grey_png(const Picture& picture);

} // namespace fixture

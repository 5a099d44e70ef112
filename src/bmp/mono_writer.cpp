// Monochrome BMP writer.
//
// File layout (little-endian fields), 62 bytes of header then the rows:
//
//   offset size field            value
//        0    2 bfType           "BM"
//        2    4 bfSize           62 + row length x height
//        6    4 bfReserved1/2    0
//       10    4 bfOffBits        62
//       14    4 biSize           40
//       18    4 biWidth          canvas_width
//       22    4 biHeight         canvas_height (positive: bottom row first)
//       26    2 biPlanes         1
//       28    2 biBitCount       1
//       30    4 biCompression    0 (BI_RGB)
//       34    4 biSizeImage      row length x height
//       38   16 resolutions, colour counts: 0
//       54    4 colour 0         00 00 00 00: black
//       58    4 colour 1         FF FF FF 00: white
//
// A row is ceil(width / 32) groups of 4 bytes; pixel x is bit 31 - x % 32 of
// group x / 32 read most significant byte first, so the leftmost pixel is
// the top bit of the row's first byte. Bits past the last pixel are 0.
// Rows are packed one at a time into a reused buffer: memory does not grow
// with the canvas.
#include "bmp/mono_writer.h"

#include <cstring>
#include <vector>

#include "bmp/byte_order.h"
#include "core/file_replace.h"

namespace {

constexpr std::uint32_t header_size = 62;

void put_le16(std::uint8_t* p, std::uint32_t value)
{
    p[0] = static_cast<std::uint8_t>(value);
    p[1] = static_cast<std::uint8_t>(value >> 8);
}

void put_le32(std::uint8_t* p, std::uint32_t value)
{
    put_le16(p, value & 0xFFFFu);
    put_le16(p + 2, value >> 16);
}

} // namespace

WriteOutcome write_mono_bmp(const Nonogram& nonogram, const char* file_name, const std::uint8_t* canvas)
{
    const std::uint32_t width = nonogram.canvas_width;
    const std::uint32_t height = nonogram.canvas_height;
    if (width == 0 || height == 0)
        return WriteOutcome::skipped;

    const std::uint32_t groups = (width + 31) / 32;
    const std::uint32_t row_length = groups * 4;
    const std::uint32_t image_size = row_length * height;

    std::uint8_t header[header_size] = {};
    header[0] = 'B';
    header[1] = 'M';
    put_le32(header + 2, header_size + image_size);
    put_le32(header + 10, header_size);
    put_le32(header + 14, 40);
    put_le32(header + 18, width);
    put_le32(header + 22, height);
    put_le16(header + 26, 1);
    put_le16(header + 28, 1);
    put_le32(header + 34, image_size);
    std::memset(header + 58, 0xFF, 3);

    std::vector<std::uint8_t> row(row_length);
    const bool written = replace_file(file_name, [&](std::FILE* file) {
        if (std::fwrite(header, 1, header_size, file) != header_size)
            return false;
        for (std::uint32_t r = 0; r < height; ++r) {
            const std::uint8_t* pixels = canvas + static_cast<std::size_t>(height - 1 - r) * width;
            for (std::uint32_t g = 0; g < groups; ++g) {
                std::uint32_t group = 0;
                const std::uint32_t first = 32 * g;
                const std::uint32_t count = width - first < 32 ? width - first : 32;
                for (std::uint32_t j = 0; j < count; ++j)
                    group |= static_cast<std::uint32_t>(pixels[first + j]) << (31 - j);
                to_big_endian(group);
                std::memcpy(row.data() + 4 * g, &group, 4);
            }
            if (std::fwrite(row.data(), 1, row_length, file) != row_length)
                return false;
        }
        return true;
    });
    return written ? WriteOutcome::written : WriteOutcome::failed;
}

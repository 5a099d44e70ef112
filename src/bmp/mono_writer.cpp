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
// Rows are packed into one reused block of at most chunk_size bytes (or a
// single row when a row is longer) and each full block goes out in one
// write: memory does not grow with the canvas height, and the stream's own
// buffer is bypassed for the blocks.
#include "bmp/mono_writer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "bmp/byte_order.h"
#include "core/file_replace.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr std::uint32_t header_size = 62;
constexpr std::size_t chunk_size = 256 * 1024;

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

// Eight canvas bytes, leftmost first, as eight bits, leftmost in bit 7.
// Only each byte's low bit counts (canvas bytes are 0 or 1). Multiplying
// moves the low bit of byte k to bit 63 - k; no two partial products land
// on the same bit, so nothing carries into the top byte.
inline std::uint32_t pack_eight(const std::uint8_t* pixels)
{
    std::uint64_t word;
    std::memcpy(&word, pixels, 8);
    return static_cast<std::uint32_t>(((word & 0x0101010101010101ull) * 0x8040201008040201ull) >> 56);
}

// Pixel x of the 32 at pixels as bit 31 - x of a group.
inline std::uint32_t pack_group(const std::uint8_t* pixels)
{
    return pack_eight(pixels) << 24 | pack_eight(pixels + 8) << 16 | pack_eight(pixels + 16) << 8 |
           pack_eight(pixels + 24);
}

#if defined(__SSE2__)
// Each byte's bits in the opposite order.
constexpr auto reversed_bytes = [] {
    std::array<std::uint8_t, 256> table{};
    for (unsigned b = 0; b < 256; ++b)
        for (unsigned i = 0; i < 8; ++i)
            if (b >> i & 1u)
                table[b] |= static_cast<std::uint8_t>(0x80u >> i);
    return table;
}();

// Sixteen canvas bytes, leftmost first, as sixteen bits, leftmost in bit 0:
// shifting each 16-bit lane left by 7 moves each byte's low bit to its top
// bit, which is what movemask gathers.
inline std::uint32_t pack_sixteen(const std::uint8_t* pixels)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_slli_epi16(bytes, 7)));
}
#endif

// One canvas row of width pixels into groups * 4 file bytes.
void pack_row(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t groups, std::uint8_t* out)
{
    const std::uint32_t full = width / 32;
#if defined(__SSE2__)
    // Sixteen pixels a compare where the machine has SSE2 (every x86-64);
    // the file's bytes hold their leftmost pixel in the top bit.
    for (std::uint32_t g = 0; g < full; ++g) {
        const std::uint32_t left = pack_sixteen(pixels + 32 * g);
        const std::uint32_t right = pack_sixteen(pixels + 32 * g + 16);
        out[4 * g] = reversed_bytes[left & 0xFFu];
        out[4 * g + 1] = reversed_bytes[left >> 8];
        out[4 * g + 2] = reversed_bytes[right & 0xFFu];
        out[4 * g + 3] = reversed_bytes[right >> 8];
    }
#else
    for (std::uint32_t g = 0; g < full; ++g) {
        std::uint32_t group = pack_group(pixels + 32 * g);
        to_big_endian(group);
        std::memcpy(out + 4 * g, &group, 4);
    }
#endif
    if (full < groups) {
        // The last group: its bits past the row's end stay 0.
        std::uint8_t tail[32] = {};
        std::memcpy(tail, pixels + 32 * full, width - 32 * full);
        std::uint32_t group = pack_group(tail);
        to_big_endian(group);
        std::memcpy(out + 4 * full, &group, 4);
    }
}

} // namespace

bool write_mono_bmp_to(const Nonogram& nonogram, const std::uint8_t* canvas, std::FILE* file)
{
    const std::uint32_t width = nonogram.canvas_width;
    const std::uint32_t height = nonogram.canvas_height;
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
    if (std::fwrite(header, 1, header_size, file) != header_size)
        return false;

    const std::uint32_t rows_per_chunk =
        static_cast<std::uint32_t>(std::max<std::size_t>(1, chunk_size / row_length));
    std::vector<std::uint8_t> chunk(static_cast<std::size_t>(std::min(rows_per_chunk, height)) * row_length);
    // Bottom row first.
    for (std::uint32_t r = 0; r < height;) {
        const std::uint32_t rows = std::min(rows_per_chunk, height - r);
        for (std::uint32_t k = 0; k < rows; ++k, ++r)
            pack_row(canvas + static_cast<std::size_t>(height - 1 - r) * width, width, groups,
                     chunk.data() + static_cast<std::size_t>(k) * row_length);
        const std::size_t bytes = static_cast<std::size_t>(rows) * row_length;
        if (std::fwrite(chunk.data(), 1, bytes, file) != bytes)
            return false;
    }
    return true;
}

WriteOutcome write_mono_bmp(const Nonogram& nonogram, const char* file_name, const std::uint8_t* canvas)
{
    if (nonogram.canvas_width == 0 || nonogram.canvas_height == 0)
        return WriteOutcome::skipped;
    const bool written =
        replace_file(file_name, [&](std::FILE* file) { return write_mono_bmp_to(nonogram, canvas, file); });
    return written ? WriteOutcome::written : WriteOutcome::failed;
}

// BMP picture reader: 1 and 24 bits per pixel, uncompressed.
//
// Layout of the headers (all fields little-endian):
//
//   offset size field
//        0    2 bfType         "BM"
//        2    4 bfSize         ignored: often wrong in the wild
//        6    4 bfReserved1/2  ignored
//       10    4 bfOffBits      offset of the first pixel row
//       14    4 biSize         size of the info header: 12 (OS/2 1.x and
//                              Windows 2.x core header), 40, 52, 56, 64, 108, 124
//   core header (biSize 12)
//       18    2 bcWidth        unsigned
//       20    2 bcHeight       unsigned; rows always bottom-up
//       22    2 bcPlanes       ignored
//       24    2 bcBitCount
//   every other header, its first 40 bytes
//       18    4 biWidth        signed
//       22    4 biHeight       signed; negative: rows stored top row first
//       26    2 biPlanes       ignored
//       28    2 biBitCount
//       30    4 biCompression  only 0 (BI_RGB) is read
//       34   20 biSizeImage, resolutions, colour counts: ignored
//   colour table from 14 + biSize up to bfOffBits: entries of 4 bytes
//   (blue, green, red, reserved), 3 bytes (blue, green, red) after a core header
//
// Everything is decided from the header and the file's length before any
// pixel buffer is allocated: a refused file costs nothing, and a file that
// announces more rows than it holds is refused instead of read short.
#include "bmp/bmp_reader.h"

#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "bmp/byte_order.h"
#include "core/texts.h"
#include "platform/platform.h"
#include "png/png_reader.h"

namespace {

constexpr std::uint32_t file_header_size = 14;
constexpr std::uint32_t core_header_size = 12;
// Cell size rule: pictures larger than this on either side get 12-pixel cells.
constexpr std::int64_t small_picture_side = 99;

std::uint16_t read_le16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t read_le32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

bool is_known_header_size(std::uint32_t size)
{
    switch (size) {
    case 12: case 40: case 52: case 56: case 64: case 108: case 124:
        return true;
    default:
        return false;
    }
}

// 64-bit positioning, so that offsets beyond 2 GiB work where long is 32 bits.
bool seek_to(std::FILE* file, std::uint64_t offset)
{
#ifdef _WIN32
    return _fseeki64(file, static_cast<__int64>(offset), SEEK_SET) == 0;
#else
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

std::optional<std::uint64_t> file_length(std::FILE* file)
{
#ifdef _WIN32
    if (_fseeki64(file, 0, SEEK_END) != 0)
        return std::nullopt;
    const __int64 length = _ftelli64(file);
#else
    if (fseeko(file, 0, SEEK_END) != 0)
        return std::nullopt;
    const off_t length = ftello(file);
#endif
    if (length < 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(length);
}

bool read_exactly(std::FILE* file, void* buffer, std::size_t size)
{
    return std::fread(buffer, 1, size, file) == size;
}

std::string_view depth_refusal(std::uint16_t bit_count)
{
    switch (bit_count) {
    case 4: return texts::depth_4;
    case 8: return texts::depth_8;
    case 16: return texts::depth_16;
    case 32: return texts::depth_32;
    default: return texts::depth_unknown;
    }
}

// Brightness of a colour as the eye weighs it (ITU-R BT.601 luma, in
// thousandths): green counts most, blue least.
std::uint32_t luma(const std::uint8_t* bgr)
{
    return 299u * bgr[2] + 587u * bgr[1] + 114u * bgr[0];
}

// The cell value of each index of a two-entry colour table (entries blue,
// green, red). Each entry is judged like a 24-bit pixel when the two fall on
// different sides of the light rule. When they fall on the same side, that
// rule alone would make every cell filled (black and yellow: yellow has no
// blue) or every cell empty (white and light grey) and lose the drawing, so
// the darker entry by luma is taken for filled cells; equal ones leave
// index 0 filled, as in the usual table.
void judge_colour_table(const std::uint8_t* entry0, const std::uint8_t* entry1, std::uint8_t cell_of_index[2])
{
    const bool light0 = is_light_pixel(entry0[2], entry0[1], entry0[0]);
    const bool light1 = is_light_pixel(entry1[2], entry1[1], entry1[0]);
    if (light0 != light1) {
        cell_of_index[0] = light0 ? 0 : 1;
        cell_of_index[1] = light1 ? 0 : 1;
        return;
    }
    const bool index1_dark = luma(entry1) < luma(entry0);
    cell_of_index[0] = index1_dark ? 0 : 1;
    cell_of_index[1] = index1_dark ? 1 : 0;
}

// Reads the picture from the open file into the (empty) record. Returns the
// text of the refusal, or an empty view when the picture was read.
std::string_view read_picture(Nonogram& nonogram, std::FILE* file)
{
    std::uint8_t header[54];
    if (!read_exactly(file, header, 18) || header[0] != 'B' || header[1] != 'M')
        return texts::not_a_bmp;
    const std::uint32_t pixel_offset = read_le32(header + 10);
    const std::uint32_t info_size = read_le32(header + 14);
    if (!is_known_header_size(info_size))
        return texts::not_a_bmp;
    const std::uint64_t headers_end = std::uint64_t{file_header_size} + info_size;
    const std::optional<std::uint64_t> length = file_length(file);
    if (!length || *length < headers_end)
        return texts::not_a_bmp;

    const bool core = info_size == core_header_size;
    const std::size_t fields_end = core ? 26 : 54;
    if (!seek_to(file, 18) || !read_exactly(file, header + 18, fields_end - 18))
        return texts::not_a_bmp;

    std::int64_t width;
    std::int64_t height;   // as stored: negative for top-down rows
    std::uint16_t bit_count;
    std::uint32_t compression;
    if (core) {
        width = read_le16(header + 18);
        height = read_le16(header + 20);
        bit_count = read_le16(header + 24);
        compression = 0;
    } else {
        width = static_cast<std::int32_t>(read_le32(header + 18));
        height = static_cast<std::int32_t>(read_le32(header + 22));
        bit_count = read_le16(header + 28);
        compression = read_le32(header + 30);
    }
    // In 64 bits, so that the height -2147483648 has an absolute value.
    const bool top_down = height < 0;
    const std::int64_t rows = top_down ? -height : height;

    if (width > small_picture_side || width < -small_picture_side || rows > small_picture_side) {
        cell_width = 12;
        cell_height = 12;
    }
    if (bit_count != 1 && bit_count != 24)
        return depth_refusal(bit_count);
    if (width <= 0 || rows == 0 || compression != 0 || pixel_offset < headers_end)
        return texts::not_a_bmp;
    if (width > max_picture_side || rows > max_picture_side)
        return texts::too_large;

    const std::uint64_t row_length = bit_count == 1 ? (static_cast<std::uint64_t>(width) + 31) / 32 * 4
                                                    : (static_cast<std::uint64_t>(width) * 3 + 3) / 4 * 4;
    if (*length < pixel_offset + row_length * static_cast<std::uint64_t>(rows))
        return texts::not_a_bmp;

    const auto picture_width = static_cast<std::int32_t>(width);
    const auto picture_height = static_cast<std::int32_t>(rows);
    bool read;
    if (bit_count == 1) {
        // The usual table is black, white; a table standing in full decides
        // which index is dark, so that a white-first palette is not inverted.
        std::uint8_t cell_of_index[2] = {1, 0};
        const std::uint32_t entry_size = core ? 3 : 4;
        if (headers_end + 2 * entry_size <= pixel_offset) {
            std::uint8_t table[8];
            if (!seek_to(file, headers_end) || !read_exactly(file, table, 2 * entry_size))
                return texts::not_a_bmp;
            judge_colour_table(table, table + entry_size, cell_of_index);
        }
        read = read_mono_rows(nonogram, file, pixel_offset, picture_width, picture_height, top_down,
                              cell_of_index);
    } else {
        read = read_rgb_rows(nonogram, file, pixel_offset, picture_width, picture_height, top_down);
    }
    return read ? std::string_view{} : texts::not_a_bmp;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Opens the picture for reading with every character of its name kept: on
// Windows the narrow fopen would go through the ANSI code page.
std::FILE* open_picture(const std::filesystem::path& path)
{
#ifdef _WIN32
    return _wfopen(path.c_str(), L"rb");
#else
    return std::fopen(path.c_str(), "rb");
#endif
}

// Puts the record into its empty state and tells the caller the read failed.
bool give_up(Nonogram& nonogram)
{
    release(nonogram);
    nonogram = Nonogram{};
    return false;
}

std::size_t cell_count(std::int32_t width, std::int32_t height)
{
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

// Cell row of the r-th row stored in the file.
std::int32_t cell_row(std::int32_t r, std::int32_t height, bool top_down)
{
    return top_down ? r : height - 1 - r;
}

} // namespace

bool read_mono_rows(Nonogram& nonogram, std::FILE* file, std::uint32_t pixel_offset, std::int32_t width,
                    std::int32_t height, bool top_down, const std::uint8_t cell_of_index[2])
{
    if (!seek_to(file, pixel_offset))
        return give_up(nonogram);
    nonogram.width = width;
    nonogram.height = height;
    nonogram.cells = std::make_unique_for_overwrite<std::uint8_t[]>(cell_count(width, height));
    const std::size_t groups = (static_cast<std::size_t>(width) + 31) / 32;
    std::vector<std::uint8_t> row(groups * 4);
    for (std::int32_t r = 0; r < height; ++r) {
        if (!read_exactly(file, row.data(), row.size()))
            return give_up(nonogram);
        std::uint8_t* cells = nonogram.cells.get() + static_cast<std::size_t>(cell_row(r, height, top_down)) * width;
        std::int32_t remaining = width;
        for (std::size_t g = 0; g < groups; ++g, remaining -= 32) {
            std::uint32_t word;
            std::memcpy(&word, row.data() + 4 * g, 4);
            to_big_endian(word);
            const std::int32_t count = remaining < 32 ? remaining : 32;
            for (std::int32_t j = 0; j < count; ++j)
                cells[32 * g + j] = cell_of_index[(word >> (31 - j)) & 1];
        }
    }
    return true;
}

bool read_rgb_rows(Nonogram& nonogram, std::FILE* file, std::uint32_t pixel_offset, std::int32_t width,
                   std::int32_t height, bool top_down)
{
    if (!seek_to(file, pixel_offset))
        return give_up(nonogram);
    nonogram.width = width;
    nonogram.height = height;
    nonogram.cells = std::make_unique_for_overwrite<std::uint8_t[]>(cell_count(width, height));
    std::vector<std::uint8_t> row((static_cast<std::size_t>(width) * 3 + 3) / 4 * 4);
    for (std::int32_t r = 0; r < height; ++r) {
        if (!read_exactly(file, row.data(), row.size()))
            return give_up(nonogram);
        std::uint8_t* cells = nonogram.cells.get() + static_cast<std::size_t>(cell_row(r, height, top_down)) * width;
        for (std::int32_t x = 0; x < width; ++x) {
            const std::uint8_t* pixel = row.data() + 3 * static_cast<std::size_t>(x);
            cells[x] = is_light_pixel(pixel[2], pixel[1], pixel[0]) ? 0 : 1;
        }
    }
    return true;
}

void offer_inversion(Nonogram& nonogram)
{
    if (nonogram.width <= 0 || nonogram.height <= 0)
        return;
    const std::size_t count = cell_count(nonogram.width, nonogram.height);
    std::size_t filled = 0;
    for (std::size_t i = 0; i < count; ++i)
        filled += nonogram.cells[i];
    if (count - filled <= filled)
        return;
    if (!platform::message_yes_no(texts::caption, texts::invert_question))
        return;
    for (std::size_t i = 0; i < count; ++i)
        nonogram.cells[i] = static_cast<std::uint8_t>(1 - nonogram.cells[i]);
}

std::string_view read_picture_file(Nonogram& nonogram, const std::filesystem::path& path)
{
    release(nonogram);
    nonogram = Nonogram{};
    std::unique_ptr<std::FILE, FileCloser> file(open_picture(path));
    if (!file)
        return texts::cannot_open;
    // A PNG goes to the system's PNG decoder, every other file to the BMP reader.
    std::uint8_t start[4];
    const std::size_t start_size = std::fread(start, 1, sizeof start, file.get());
    if (starts_like_png(start, start_size)) {
        file.reset();
        return read_png_picture(nonogram, path);
    }
    if (!seek_to(file.get(), 0))
        return texts::not_a_bmp;
    return read_picture(nonogram, file.get());
}

void load_bmp_picture(Nonogram& nonogram, const std::filesystem::path& path)
{
    // The file is closed before any box is shown.
    const std::string_view refusal = read_picture_file(nonogram, path);
    if (!refusal.empty()) {
        platform::message_ok(texts::caption, refusal);
        return;
    }
    offer_inversion(nonogram);
}

/*
 * Builds BMP files byte by byte in memory, moves bytes to and from disk, and gives a test its own
 * current folder. The picture builders share one path: headers lays down a zeroed block with the
 * basic fields set, the builder appends a colour table where there is one and then the padded
 * rows, and fix_size stamps the length last, when it is known. Fields go through put_le16 and
 * put_le32, so they come out little-endian on any host. decode_mono_sheet runs the other way, from
 * bytes to a Picture.
 */
#include "bmp_fixture.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace fixture {

namespace {

bool is_filled(char c)
{
    return c == 'X' || c == '#';
}

// File header and info header for a picture of the given size; the caller
// appends the colour table and the rows, then fix_sizes fills bfSize.
Bytes headers(std::uint32_t info_size, std::int32_t width, std::int32_t height, std::uint16_t bit_count,
              std::uint32_t pixel_offset)
{
    // The zero fill supplies the fields not set below, such as the compression field at offset 30
    // of a 40-byte header.
    Bytes bytes(14 + info_size, 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    put_le32(bytes, 10, pixel_offset);
    put_le32(bytes, 14, info_size);
    // The 12-byte core header has 16-bit sizes, so its planes and bit count sit at 22 and 24
    // instead of 26 and 28.
    if (info_size == 12) {
        put_le16(bytes, 18, static_cast<std::uint16_t>(width));
        put_le16(bytes, 20, static_cast<std::uint16_t>(height));
        put_le16(bytes, 22, 1);
        put_le16(bytes, 24, bit_count);
    } else {
        put_le32(bytes, 18, static_cast<std::uint32_t>(width));
        // A negative height marks rows stored top first and is kept in two's complement: -2
        // becomes 0xFFFFFFFE.
        put_le32(bytes, 22, static_cast<std::uint32_t>(height));
        put_le16(bytes, 26, 1);
        put_le16(bytes, 28, bit_count);
    }
    return bytes;
}

// Must run after the last byte is appended, since it records the length the vector has at that
// moment.
void fix_size(Bytes& bytes)
{
    put_le32(bytes, 2, static_cast<std::uint32_t>(bytes.size()));
}

} // namespace

// Overwrites bytes that are already there and never grows the vector; an offset past the end
// throws std::out_of_range through at().
void put_le16(Bytes& bytes, std::size_t offset, std::uint16_t value)
{
    bytes.at(offset) = static_cast<std::uint8_t>(value);
    bytes.at(offset + 1) = static_cast<std::uint8_t>(value >> 8);
}

// Low half first: 0x12345678 is stored as 78 56 34 12.
void put_le32(Bytes& bytes, std::size_t offset, std::uint32_t value)
{
    put_le16(bytes, offset, static_cast<std::uint16_t>(value));
    put_le16(bytes, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

// Each byte is widened to 32 unsigned bits before its shift; otherwise it would promote to int,
// and a top byte of 0x80 or more would be shifted into the sign bit.
std::uint32_t le32(const Bytes& bytes, std::size_t offset)
{
    return static_cast<std::uint32_t>(bytes.at(offset)) | (static_cast<std::uint32_t>(bytes.at(offset + 1)) << 8) |
           (static_cast<std::uint32_t>(bytes.at(offset + 2)) << 16) |
           (static_cast<std::uint32_t>(bytes.at(offset + 3)) << 24);
}

Bytes mono_bmp(const Picture& picture, const MonoOptions& options)
{
    const auto height = static_cast<std::int32_t>(picture.size());
    // The first row sets the width, so the other rows must be at least as long.
    const auto width = static_cast<std::int32_t>(picture.empty() ? 0 : picture[0].size());
    const std::uint32_t entry = options.info_size == 12 ? 3 : 4;
    // Without a palette the pixel offset falls right after the headers, at 54 instead of 62 for a
    // 40-byte info header.
    const std::uint32_t table = options.palette ? 2 * entry : 0;
    Bytes bytes = headers(options.info_size, width, options.top_down ? -height : height, 1,
                          14 + options.info_size + table);
    if (options.palette) {
        // The second entry is the complement of the first; a fourth byte, where the entry has one,
        // is 0.
        const std::uint8_t first = options.white_first ? 0xFF : 0x00;
        for (std::uint8_t value : {first, static_cast<std::uint8_t>(first ^ 0xFF)})
            for (std::uint32_t i = 0; i < entry; ++i)
                bytes.push_back(i < 3 ? value : 0);
    }
    // Rows are padded to whole groups of 32 bits: width 33 gives (33 + 31) / 32 * 4 = 8 bytes.
    const std::size_t row_length = (static_cast<std::size_t>(width) + 31) / 32 * 4;
    for (std::int32_t r = 0; r < height; ++r) {
        const std::string& line = picture[options.top_down ? r : height - 1 - r];
        Bytes row(row_length, 0);
        for (std::int32_t x = 0; x < width; ++x) {
            // Index 1 is white with the usual palette, black with white_first.
            const bool index_one = is_filled(line[x]) == options.white_first;
            // The leftmost pixel is the top bit of its byte: x = 9 sets 0x40 in byte 1.
            if (index_one)
                row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
        bytes.insert(bytes.end(), row.begin(), row.end());
    }
    fix_size(bytes);
    return bytes;
}

Bytes rgb_bmp(std::int32_t width, std::int32_t height, const std::function<Rgb(std::int32_t, std::int32_t)>& pixel,
              const RgbOptions& options)
{
    Bytes bytes = headers(options.info_size, width, options.top_down ? -height : height, 24, 14 + options.info_size);
    // Three bytes a pixel, rounded up to a multiple of four: width 3 needs 9 bytes and takes 12.
    const std::size_t row_length = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    for (std::int32_t r = 0; r < height; ++r) {
        // r counts rows as stored, y from the top of the picture, so the callback sees the same
        // coordinates in either order.
        const std::int32_t y = options.top_down ? r : height - 1 - r;
        Bytes row(row_length, 0);
        for (std::int32_t x = 0; x < width; ++x) {
            const Rgb colour = pixel(x, y);
            row[3 * x] = colour.blue;
            row[3 * x + 1] = colour.green;
            row[3 * x + 2] = colour.red;
        }
        bytes.insert(bytes.end(), row.begin(), row.end());
    }
    fix_size(bytes);
    return bytes;
}

Bytes rgb_bmp(const Picture& picture, const RgbOptions& options)
{
    const auto height = static_cast<std::int32_t>(picture.size());
    const auto width = static_cast<std::int32_t>(picture.empty() ? 0 : picture[0].size());
    return rgb_bmp(
        width, height,
        [&](std::int32_t x, std::int32_t y) {
            return is_filled(picture[y][x]) ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
        },
        options);
}

Bytes header_only(std::int32_t width, std::int32_t height, std::uint16_t bit_count)
{
    Bytes bytes = headers(40, width, height, bit_count, 54);
    fix_size(bytes);
    return bytes;
}

void write_file(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

Bytes read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    // Stream buffer iterators take raw bytes, where istream_iterator would skip those that look
    // like white space.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Picture decode_mono_sheet(const Bytes& bmp)
{
    const auto width = static_cast<std::int32_t>(le32(bmp, 18));
    const auto height = static_cast<std::int32_t>(le32(bmp, 22));
    // Rows are found through the stored offset, but the colour table is not consulted: a clear bit
    // counts as black.
    const std::size_t offset = le32(bmp, 10);
    const std::size_t row_length = (static_cast<std::size_t>(width) + 31) / 32 * 4;
    Picture picture(static_cast<std::size_t>(height), std::string(static_cast<std::size_t>(width), '.'));
    for (std::int32_t y = 0; y < height; ++y) {
        const std::size_t row = offset + static_cast<std::size_t>(height - 1 - y) * row_length;
        for (std::int32_t x = 0; x < width; ++x)
            if (((bmp.at(row + x / 8) >> (7 - x % 8)) & 1) == 0)
                picture[y][x] = 'X';
    }
    return picture;
}

ScratchFolder::ScratchFolder()
{
    // Tells apart the folders of one process, while the random number tells apart processes
    // running at the same time.
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() /
            ("carrelune-test-" + std::to_string(random()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
}

// Leaves the folder before removing it, as Windows refuses to delete a current folder. The
// error_code overloads matter because an exception leaving a destructor ends the program. Objects
// that overlap must be destroyed in reverse order, since each restores the folder that was current
// when it was made.
ScratchFolder::~ScratchFolder()
{
    std::error_code error;
    std::filesystem::current_path(previous_, error);
    std::filesystem::remove_all(path_, error);
}

} // namespace fixture

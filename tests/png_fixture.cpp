/*
 * Builds whole PNG files in memory. Samples are packed into rows, the rows joined and deflated as
 * one zlib stream, and that stream framed as IDAT between IHDR and IEND. Header, scanlines and
 * extra chunks go in as given and are not matched to each other, so a caller can also make files
 * whose parts disagree.
 */
#include "png_fixture.h"

#include <zlib.h>

#include <stdexcept>

namespace fixture {

namespace {

void put_be32(Bytes& bytes, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

} // namespace

Bytes png_chunk(std::string_view type, const Bytes& data)
{
    Bytes chunk;
    // The whole chunk's room at once: length, type, data and CRC.
    chunk.reserve(12 + data.size());
    put_be32(chunk, static_cast<std::uint32_t>(data.size()));
    chunk.insert(chunk.end(), type.begin(), type.end());
    chunk.insert(chunk.end(), data.begin(), data.end());
    // The CRC leaves out the 4 length bytes at the front; the inner call with a null buffer yields
    // zlib's starting value.
    const uLong crc = crc32(crc32(0, nullptr, 0), chunk.data() + 4, static_cast<uInt>(chunk.size() - 4));
    put_be32(chunk, static_cast<std::uint32_t>(crc));
    return chunk;
}

Bytes ihdr_data(const PngHeader& header)
{
    Bytes data;
    data.reserve(13);
    put_be32(data, header.width);
    put_be32(data, header.height);
    data.insert(data.end(), {header.depth, header.colour_type, 0, 0, header.interlace});
    return data;
}

Bytes png_file(const PngHeader& header, const Bytes& scanlines, const std::vector<Bytes>& chunks)
{
    Bytes file{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    const Bytes ihdr = png_chunk("IHDR", ihdr_data(header));
    file.insert(file.end(), ihdr.begin(), ihdr.end());
    for (const Bytes& chunk : chunks)
        file.insert(file.end(), chunk.begin(), chunk.end());
    // size goes in as the worst-case capacity and comes back as the length really written, so the
    // buffer is trimmed afterwards.
    uLongf size = compressBound(static_cast<uLong>(scanlines.size()));
    Bytes deflated(size);
    if (compress2(deflated.data(), &size, scanlines.data(), static_cast<uLong>(scanlines.size()), 9) != Z_OK)
        throw std::runtime_error("zlib could not deflate the scanlines");
    deflated.resize(size);
    for (const Bytes& chunk : {png_chunk("IDAT", deflated), png_chunk("IEND", {})})
        file.insert(file.end(), chunk.begin(), chunk.end());
    return file;
}

Bytes scanline(const std::vector<std::uint32_t>& samples, std::uint8_t depth)
{
    Bytes row{0};
    if (depth == 16) {
        for (std::uint32_t sample : samples)
            row.insert(row.end(), {static_cast<std::uint8_t>(sample >> 8), static_cast<std::uint8_t>(sample)});
        return row;
    }
    // Starting at 8, a full byte, makes the first sample open a new one. Samples fill from the
    // high bits: at depth 2, 0 1 2 3 shift by 6, 4, 2, 0 and give 0x1B. A sample must fit in depth
    // bits, or it would spill into its neighbours.
    unsigned used = 8;
    for (std::uint32_t sample : samples) {
        if (used == 8) {
            row.push_back(0);
            used = 0;
        }
        used += depth;
        row.back() = static_cast<std::uint8_t>(row.back() | (sample << (8 - used)));
    }
    return row;
}

Bytes grey_png(const Picture& picture)
{
    Bytes scanlines;
    for (const std::string& line : picture) {
        std::vector<std::uint32_t> samples;
        for (char c : line)
            samples.push_back(c == 'X' ? 0 : 255);
        const Bytes row = scanline(samples, 8);
        scanlines.insert(scanlines.end(), row.begin(), row.end());
    }
    // The first row sets the width, so picture needs at least one row and rows of equal length.
    return png_file({static_cast<std::uint32_t>(picture[0].size()), static_cast<std::uint32_t>(picture.size())},
                    scanlines);
}

} // namespace fixture

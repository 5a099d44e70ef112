// PNG pictures through libspng, on every system but Windows.
//
// The header is read first, with libspng's own checks; the picture is
// refused as too large from it, before any pixel memory exists (a header
// claiming 2^31 - 1 pixels a side costs nothing). The rows are then decoded
// one at a time to 16-bit RGBA with tRNS applied and no gamma: libspng widens
// 1-, 2-, 4- and 8-bit samples by bit replication, which for these depths is
// multiplying by 65535 / (2^d - 1), and palette entries and their alpha by
// 257. The light rule is the same after scaling every value and the maximum
// by one factor, so it is applied to these values with maximum 65535 and
// gives, for every depth, what it gives on the stored samples.
//
// Limits against hostile files: ancillary chunks (none of which changes a
// cell) are capped at 4 MiB each and together; image data is inflated only
// into one scanline at a time and never beyond the rows the header
// announces, so a zlib stream claiming more inflates no further.
//
// The file is read up to its closing IEND chunk: a file whose IEND is
// missing or cut is refused, like one cut inside its image data.
#include "png/png_reader.h"

#include <spng.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "bmp/bmp_reader.h"
#include "core/texts.h"

namespace {

constexpr std::size_t ancillary_chunk_limit = 4 * 1024 * 1024;
// Cell size rule, as for BMP pictures: more than this on either side gets 12-pixel cells.
constexpr std::uint32_t small_picture_side = 99;
constexpr std::uint32_t full_scale = 65535;

// Adam7: the first column and the column step of each pass. A row of an
// interlaced picture is decoded in up to seven passes, each writing only its
// own columns into the row buffer.
constexpr std::uint32_t pass_first_column[7] = {0, 4, 0, 2, 0, 1, 0};
constexpr std::uint32_t pass_column_step[7] = {8, 8, 4, 4, 2, 2, 1};

struct ContextFree {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

std::uint8_t cell_of(const std::uint16_t* rgba)
{
    return is_light_png_pixel(rgba[0], rgba[1], rgba[2], rgba[3], full_scale) ? 0 : 1;
}

std::string_view decode_rows(Nonogram& nonogram, spng_ctx* context, const spng_ihdr& header)
{
    if (spng_decode_image(context, nullptr, 0, SPNG_FMT_RGBA16, SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE) != 0)
        return texts::not_a_png;
    const std::size_t width = header.width;
    std::vector<std::uint16_t> row(width * 4);
    nonogram.width = static_cast<std::int32_t>(header.width);
    nonogram.height = static_cast<std::int32_t>(header.height);
    nonogram.cells = std::make_unique_for_overwrite<std::uint8_t[]>(width * header.height);
    for (;;) {
        spng_row_info info{};
        int status = spng_get_row_info(context, &info);
        if (status == 0) {
            if (info.row_num >= header.height)
                return texts::not_a_png;
            status = spng_decode_row(context, row.data(), row.size() * sizeof row[0]);
        }
        if (status != 0 && status != SPNG_EOI)
            return texts::not_a_png;
        std::uint8_t* cells = nonogram.cells.get() + std::size_t{info.row_num} * width;
        const bool interlaced = header.interlace_method != 0;
        const std::uint32_t pass = interlaced ? static_cast<std::uint32_t>(info.pass) : 6;
        if (pass > 6)
            return texts::not_a_png;
        for (std::size_t x = pass_first_column[pass]; x < width; x += pass_column_step[pass])
            cells[x] = cell_of(row.data() + 4 * x);
        // The file is read up to its IEND, as libspng reads a stream: that
        // checks the last image data chunk's CRC, which the rows alone do
        // not reach, and refuses a file cut after its image data.
        if (status == SPNG_EOI)
            return spng_decode_chunks(context) == 0 ? std::string_view{} : texts::not_a_png;
    }
}

} // namespace

std::string_view read_png_picture(Nonogram& nonogram, const std::filesystem::path& path)
{
    release(nonogram);
    nonogram = Nonogram{};
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return texts::cannot_open;
    std::unique_ptr<spng_ctx, ContextFree> context(spng_ctx_new(0));
    if (!context || spng_set_chunk_limits(context.get(), ancillary_chunk_limit, ancillary_chunk_limit) != 0 ||
        spng_set_png_file(context.get(), file.get()) != 0)
        return texts::not_a_png;

    spng_ihdr header{};
    if (spng_get_ihdr(context.get(), &header) != 0)
        return texts::not_a_png;
    if (header.width > small_picture_side || header.height > small_picture_side) {
        cell_width = 12;
        cell_height = 12;
    }
    if (header.width > static_cast<std::uint32_t>(max_picture_side) ||
        header.height > static_cast<std::uint32_t>(max_picture_side))
        return texts::too_large;

    const std::string_view refusal = decode_rows(nonogram, context.get(), header);
    if (!refusal.empty()) {
        release(nonogram);
        nonogram = Nonogram{};
    }
    return refusal;
}

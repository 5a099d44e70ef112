// PNG pictures through libspng, on every system but Windows.
//
// The header is read first, with libspng's own checks; the picture is
// refused as too large from it, before any pixel memory exists (a header
// claiming 2^31 - 1 pixels a side costs nothing). The rows are then decoded
// one scanline at a time in the picture's own format (SPNG_FMT_PNG: inflated
// and unfiltered by libspng, samples at their stored depth,
// 16-bit ones in host order), and the light rule is applied to those
// samples, with the palette and tRNS as libspng read them: exactly the
// rule's terms, and several times faster than having libspng widen every
// pixel to 16-bit RGBA first. Gamma, colour chunks and sBIT are not applied.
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

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "bmp/bmp_reader.h"
#include "core/texts.h"

namespace {

constexpr std::size_t ancillary_chunk_limit = 4 * 1024 * 1024;
// Cell size rule, as for BMP pictures: more than this on either side gets 12-pixel cells.
constexpr std::uint32_t small_picture_side = 99;

// Adam7: the first column and the column step of each pass. A row of an
// interlaced picture comes in up to seven passes, each scanline holding only
// that pass's pixels of the row.
constexpr std::uint32_t pass_first_column[7] = {0, 4, 0, 2, 0, 1, 0};
constexpr std::uint32_t pass_column_step[7] = {8, 8, 4, 4, 2, 2, 1};

// libspng's memory comes from operator new, like the rest of the program's,
// so that it runs out the same way: a failed allocation is reported as the
// program's lack of memory, never as a damaged file. Each block starts with
// its size, which realloc needs. libspng reports a failed allocation inside
// zlib as a damaged stream, so a failure is also remembered here.
constexpr std::size_t block_header = alignof(std::max_align_t);
thread_local bool allocation_failed = false;

void* allocate(std::size_t size)
{
    if (size > SIZE_MAX - block_header) {
        allocation_failed = true;
        return nullptr;
    }
    auto* block = static_cast<unsigned char*>(::operator new(size + block_header, std::nothrow));
    if (!block) {
        allocation_failed = true;
        return nullptr;
    }
    std::memcpy(block, &size, sizeof size);
    return block + block_header;
}

void release_block(void* memory)
{
    if (memory)
        ::operator delete(static_cast<unsigned char*>(memory) - block_header);
}

void* allocate_zeroed(std::size_t count, std::size_t size)
{
    if (size != 0 && count > SIZE_MAX / size) {
        allocation_failed = true;
        return nullptr;
    }
    void* memory = allocate(count * size);
    if (memory)
        std::memset(memory, 0, count * size);
    return memory;
}

void* reallocate(void* memory, std::size_t size)
{
    void* moved = allocate(size);
    if (!moved || !memory)
        return moved;
    std::size_t old_size;
    std::memcpy(&old_size, static_cast<unsigned char*>(memory) - block_header, sizeof old_size);
    std::memcpy(moved, memory, old_size < size ? old_size : size);
    release_block(memory);
    return moved;
}

spng_alloc allocator{allocate, reallocate, allocate_zeroed, release_block};

// A refusal for anything libspng reports, except running out of memory.
std::string_view refusal_of(int status)
{
    if (status == SPNG_EMEM || allocation_failed)
        throw std::bad_alloc();
    return texts::not_a_png;
}

struct ContextFree {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// How each pixel of a row is judged. For grey samples of up to 8 bits and
// for palette indices the cell of every possible value is worked out once.
struct PixelRule {
    std::uint8_t colour_type = 0;
    std::uint32_t depth = 8;
    std::uint32_t max = 255;
    bool has_trns = false;
    spng_trns trns{};
    std::uint8_t cell_of_value[256] = {};
    bool value_allowed[256] = {};   // palette indices past the palette are not
};

constexpr std::uint8_t grey = 0, rgb = 2, palette = 3, grey_alpha = 4, rgba = 6;

std::uint8_t cell(bool light)
{
    return light ? 0 : 1;
}

// Reads what the rule needs after libspng has read the chunks before the
// image data; false when the picture cannot be judged (no palette).
bool prepare_rule(spng_ctx* context, const spng_ihdr& header, PixelRule& rule)
{
    rule.colour_type = header.color_type;
    rule.depth = header.bit_depth;
    rule.max = (1u << header.bit_depth) - 1;
    rule.has_trns = spng_get_trns(context, &rule.trns) == 0;
    if (rule.colour_type == palette) {
        spng_plte plte{};
        if (spng_get_plte(context, &plte) != 0)
            return false;
        for (std::uint32_t i = 0; i < plte.n_entries && i < 256; ++i) {
            const std::uint32_t alpha = rule.has_trns && i < rule.trns.n_type3_entries ? rule.trns.type3_alpha[i] : 255;
            const spng_plte_entry& entry = plte.entries[i];
            rule.cell_of_value[i] = cell(is_light_png_pixel(entry.red, entry.green, entry.blue, alpha, 255));
            rule.value_allowed[i] = true;
        }
    } else if (rule.colour_type == grey && rule.depth <= 8) {
        for (std::uint32_t v = 0; v <= rule.max; ++v) {
            const std::uint32_t alpha = rule.has_trns && v == rule.trns.gray ? 0 : rule.max;
            rule.cell_of_value[v] = cell(is_light_png_pixel(v, v, v, alpha, rule.max));
            rule.value_allowed[v] = true;
        }
    }
    return true;
}

// Sample i of a row of samples of depth bits each: packed from the top bit
// below 8 bits, host order at 16.
std::uint32_t sample_at(const std::uint8_t* row, std::size_t i, std::uint32_t depth)
{
    if (depth == 8)
        return row[i];
    if (depth == 16) {
        std::uint16_t value;
        std::memcpy(&value, row + 2 * i, 2);
        return value;
    }
    const std::size_t bit = i * depth;
    return (row[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
}

// The cell of pixel x of a decoded scanline, or 2 for a palette index past
// the palette.
std::uint8_t cell_of_sample(const PixelRule& rule, const std::uint8_t* row, std::size_t x)
{
    const std::uint32_t d = rule.depth;
    const std::uint32_t m = rule.max;
    switch (rule.colour_type) {
    case palette:
    case grey:
        if (rule.colour_type == palette || d <= 8) {
            const std::uint32_t value = sample_at(row, x, d);
            return rule.value_allowed[value] ? rule.cell_of_value[value] : 2;
        } else {
            const std::uint32_t g = sample_at(row, x, d);
            return cell(is_light_png_pixel(g, g, g, rule.has_trns && g == rule.trns.gray ? 0 : m, m));
        }
    case rgb: {
        const std::uint32_t r = sample_at(row, 3 * x, d);
        const std::uint32_t g = sample_at(row, 3 * x + 1, d);
        const std::uint32_t b = sample_at(row, 3 * x + 2, d);
        const bool clear = rule.has_trns && r == rule.trns.red && g == rule.trns.green && b == rule.trns.blue;
        return cell(is_light_png_pixel(r, g, b, clear ? 0 : m, m));
    }
    case grey_alpha: {
        const std::uint32_t g = sample_at(row, 2 * x, d);
        return cell(is_light_png_pixel(g, g, g, sample_at(row, 2 * x + 1, d), m));
    }
    case rgba:
    default:   // libspng accepts no other colour type
        return cell(is_light_png_pixel(sample_at(row, 4 * x, d), sample_at(row, 4 * x + 1, d),
                                       sample_at(row, 4 * x + 2, d), sample_at(row, 4 * x + 3, d), m));
    }
}

std::string_view decode_rows(Nonogram& nonogram, spng_ctx* context, const spng_ihdr& header)
{
    int status = spng_decode_image(context, nullptr, 0, SPNG_FMT_PNG, SPNG_DECODE_PROGRESSIVE);
    if (status != 0)
        return refusal_of(status);
    std::size_t image_size = 0;
    status = spng_decoded_image_size(context, SPNG_FMT_PNG, &image_size);
    if (status != 0)
        return refusal_of(status);
    auto rule = std::make_unique<PixelRule>();
    if (!prepare_rule(context, header, *rule))
        return texts::not_a_png;
    const std::size_t width = header.width;
    std::vector<std::uint8_t> row(image_size / header.height);
    nonogram.width = static_cast<std::int32_t>(header.width);
    nonogram.height = static_cast<std::int32_t>(header.height);
    nonogram.cells = std::make_unique_for_overwrite<std::uint8_t[]>(width * header.height);
    const bool interlaced = header.interlace_method != 0;
    // The last row's call may say the image is at its end, or the next
    // call says so (a picture of one pixel, interlaced).
    for (;;) {
        spng_row_info info{};
        status = spng_get_row_info(context, &info);
        if (status == SPNG_EOI)
            break;
        if (status != 0)
            return refusal_of(status);
        const std::uint32_t pass = interlaced ? static_cast<std::uint32_t>(info.pass) : 6;
        if (info.row_num >= header.height || pass > 6)
            return texts::not_a_png;
        // The scanline as stored: for an interlaced picture, the pass's own
        // pixels of that row, side by side.
        status = spng_decode_scanline(context, row.data(), row.size());
        if (status != 0 && status != SPNG_EOI)
            return refusal_of(status);
        std::uint8_t* cells = nonogram.cells.get() + std::size_t{info.row_num} * width;
        std::size_t k = 0;
        for (std::size_t x = pass_first_column[pass]; x < width; x += pass_column_step[pass], ++k) {
            cells[x] = cell_of_sample(*rule, row.data(), k);
            if (cells[x] > 1)
                return texts::not_a_png;
        }
        if (status == SPNG_EOI)
            break;
    }
    // The file is read up to its IEND, as libspng reads a stream: that checks
    // the last image data chunk's CRC, which the rows alone do not reach, and
    // refuses a file cut after its image data.
    status = spng_decode_chunks(context);
    return status == 0 ? std::string_view{} : refusal_of(status);
}

// The record is emptied again whatever leaves the decoding: a refusal or
// running out of memory.
struct EmptyUnlessRead {
    Nonogram& nonogram;
    bool read = false;
    ~EmptyUnlessRead()
    {
        if (!read) {
            release(nonogram);
            nonogram = Nonogram{};
        }
    }
};

} // namespace

std::string_view read_png_picture(Nonogram& nonogram, const std::filesystem::path& path)
{
    release(nonogram);
    nonogram = Nonogram{};
    allocation_failed = false;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return texts::cannot_open;
    std::unique_ptr<spng_ctx, ContextFree> context(spng_ctx_new2(&allocator, 0));
    if (!context)
        throw std::bad_alloc();
    int status = spng_set_chunk_limits(context.get(), ancillary_chunk_limit, ancillary_chunk_limit);
    if (status == 0)
        status = spng_set_png_file(context.get(), file.get());
    spng_ihdr header{};
    if (status == 0)
        status = spng_get_ihdr(context.get(), &header);
    if (status != 0)
        return refusal_of(status);
    if (header.width > small_picture_side || header.height > small_picture_side) {
        cell_width = 12;
        cell_height = 12;
    }
    if (header.width > static_cast<std::uint32_t>(max_picture_side) ||
        header.height > static_cast<std::uint32_t>(max_picture_side))
        return texts::too_large;

    EmptyUnlessRead guard{nonogram};
    const std::string_view refusal = decode_rows(nonogram, context.get(), header);
    guard.read = refusal.empty();
    return refusal;
}

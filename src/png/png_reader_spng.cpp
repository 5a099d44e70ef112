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
constexpr std::uint32_t full_scale = 65535;

// Adam7: the first column and the column step of each pass. A row of an
// interlaced picture is decoded in up to seven passes, each writing only its
// own columns into the row buffer.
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

std::uint8_t cell_of(const std::uint16_t* rgba)
{
    return is_light_png_pixel(rgba[0], rgba[1], rgba[2], rgba[3], full_scale) ? 0 : 1;
}

std::string_view decode_rows(Nonogram& nonogram, spng_ctx* context, const spng_ihdr& header)
{
    int status = spng_decode_image(context, nullptr, 0, SPNG_FMT_RGBA16, SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE);
    if (status != 0)
        return refusal_of(status);
    const std::size_t width = header.width;
    std::vector<std::uint16_t> row(width * 4);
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
        status = spng_decode_row(context, row.data(), row.size() * sizeof row[0]);
        if (status != 0 && status != SPNG_EOI)
            return refusal_of(status);
        std::uint8_t* cells = nonogram.cells.get() + std::size_t{info.row_num} * width;
        for (std::size_t x = pass_first_column[pass]; x < width; x += pass_column_step[pass])
            cells[x] = cell_of(row.data() + 4 * x);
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

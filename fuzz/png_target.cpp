// Fuzz target: the PNG path. An input that does not start with the PNG
// signature gets one in front, so that every input reaches the decoder; the
// PNG Suite seeds start with theirs. The last input byte chooses the answer
// to the inversion question. A picture that is read must have the cells that
// libspng's whole-image decoding gives under the light rule, so that the
// row-by-row reading (and its interlaced columns) is checked against it.
#include <spng.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "bmp/bmp_reader.h"
#include "fuzz_support.h"
#include "png/png_reader.h"
#include "scripted_platform.h"

namespace {

constexpr std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

void require_whole_decoding_agrees(const std::vector<std::uint8_t>& png, const Nonogram& nonogram)
{
    std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> context(spng_ctx_new(0), spng_ctx_free);
    fuzz::require(context != nullptr, "no libspng context");
    spng_set_png_buffer(context.get(), png.data(), png.size());
    std::size_t size = 0;
    fuzz::require(spng_decoded_image_size(context.get(), SPNG_FMT_RGBA16, &size) == 0, "a read picture's size");
    const std::size_t count = static_cast<std::size_t>(nonogram.width) * static_cast<std::size_t>(nonogram.height);
    fuzz::require(size == 8 * count, "the decoded size is not the picture's");
    std::vector<std::uint16_t> pixels(size / 2);
    fuzz::require(spng_decode_image(context.get(), pixels.data(), size, SPNG_FMT_RGBA16, SPNG_DECODE_TRNS) == 0,
                  "a read picture that libspng does not decode whole");
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint16_t* p = pixels.data() + 4 * i;
        const std::uint8_t cell = is_light_png_pixel(p[0], p[1], p[2], p[3], 65535) ? 0 : 1;
        fuzz::require(nonogram.cells[i] == cell, "a cell other than the whole decoding gives");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> png;
    if (size < sizeof signature || std::memcmp(data, signature, sizeof signature) != 0)
        png.assign(signature, signature + sizeof signature);
    png.insert(png.end(), data, data + size);
    const std::string path = fuzz::write_picture(png.data(), png.size());
    scripted::reset();
    scripted::set_default_answer(size > 0 && (data[size - 1] & 1) != 0);
    fuzz::reset_cell_sizes();
    Nonogram nonogram;
    load_bmp_picture(nonogram, path.c_str());
    const bool read = fuzz::check_loaded(nonogram);
    if (read) {
        // The inversion question may have swapped the cells: undo it.
        if (!scripted::calls().empty())
            for (std::size_t i = 0; i < std::size_t(nonogram.width) * std::size_t(nonogram.height); ++i)
                nonogram.cells[i] = static_cast<std::uint8_t>(nonogram.cells[i] ^ (size > 0 && (data[size - 1] & 1)));
        require_whole_decoding_agrees(png, nonogram);
    }
    release(nonogram);
    return 0;
}

// A plain, slow rendering of the sheets written from the layout rules
// alone, pixel by pixel, sharing no code with the program. The benchmarks
// compare the program's output with it before they time anything.
#pragma once

#include <cstdint>
#include <vector>

#include "pictures.h"

namespace bench {

using Clues = std::vector<std::vector<std::int32_t>>;

struct ReferenceSheets {
    std::int32_t cell_size = 10;   // 12 for a picture more than 99 cells on a side
    std::int32_t canvas_width = 0;
    std::int32_t canvas_height = 0;
    Clues column_clues;   // runs as computed, before an empty list gets its 0
    Clues row_clues;
    std::vector<std::uint8_t> puzzle;     // 1 = white, 0 = black, top row first
    std::vector<std::uint8_t> solution;
};

ReferenceSheets reference_sheets(const Picture& picture);

// The 1-bit BMP file of a canvas: 62-byte header, bottom row first.
std::vector<std::uint8_t> reference_mono_bmp(const std::vector<std::uint8_t>& canvas, std::int32_t width,
                                             std::int32_t height);

} // namespace bench

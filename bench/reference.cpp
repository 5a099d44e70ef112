/*
 * Renders a picture as a printable puzzle sheet and a matching solution sheet, and packs such a
 * canvas into a one-bit BMP. The clues are collected first, because the longest ones set the width
 * of the bands that hold them and so the position of the grid. Grid lines and numbers are then
 * drawn on the puzzle, and the solution starts as a copy of it with the filled cells blackened.
 * Canvases hold one byte per pixel, 1 for white and 0 for black.
 */
#include "reference.h"

#include <algorithm>

namespace bench {

namespace {

constexpr std::uint16_t glyphs[10] = {0xF6DE, 0x4924, 0xE7CE, 0xE79E, 0xB792,
                                      0xF39E, 0x93DE, 0xE492, 0xF7DE, 0xF792};

struct Sheet {
    std::int32_t width;
    std::int32_t height;
    // Refers to the caller's vector, which has to outlive the sheet and keep its size of width *
    // height.
    std::vector<std::uint8_t>& pixels;

    void black(std::int32_t x, std::int32_t y)
    {
        if (x >= 0 && y >= 0 && x < width && y < height)
            pixels[static_cast<std::size_t>(y) * width + x] = 0;
    }
    void glyph(std::int32_t x, std::int32_t y, std::int32_t digit)
    {
        for (std::int32_t row = 0; row < 5; ++row)
            for (std::int32_t column = 0; column < 3; ++column)
                if (glyphs[digit] & (0x8000 >> (3 * row + column)))
                    black(x + column, y + row);
    }
};

std::int32_t digits_of(std::int32_t value)
{
    // Right for values up to 999; the drawing code below has no fourth digit.
    return value >= 100 ? 3 : value >= 10 ? 2 : 1;
}

// Collects the lengths of filled runs from (x, y) in steps of (dx, dy), so 1 1 0 1 gives 2 and 1.
// One step must be positive or the walk never ends. An empty line gives an empty list.
std::vector<std::int32_t> runs(const Picture& picture, std::int32_t x, std::int32_t y, std::int32_t dx,
                               std::int32_t dy)
{
    std::vector<std::int32_t> found;
    std::int32_t run = 0;
    while (x < picture.width && y < picture.height) {
        if (picture.cells[static_cast<std::size_t>(y) * picture.width + x]) {
            ++run;
        } else if (run > 0) {
            found.push_back(run);
            run = 0;
        }
        x += dx;
        y += dy;
    }
    // A run touching the far edge has no empty cell after it to close it.
    if (run > 0)
        found.push_back(run);
    return found;
}

} // namespace

ReferenceSheets reference_sheets(const Picture& picture)
{
    ReferenceSheets sheets;
    const std::int32_t w = picture.width;
    const std::int32_t h = picture.height;
    // Three-digit clues need a side of at least 100, and three digits take 11 pixels, which fit in
    // 12 but not in 10.
    const std::int32_t cell = (w > 99 || h > 99) ? 12 : 10;
    sheets.cell_size = cell;
    for (std::int32_t x = 0; x < w; ++x)
        sheets.column_clues.push_back(runs(picture, x, 0, 0, 1));
    for (std::int32_t y = 0; y < h; ++y)
        sheets.row_clues.push_back(runs(picture, 0, y, 1, 0));

    std::size_t most_entries = 0;
    for (const auto& clues : sheets.column_clues)
        most_entries = std::max(most_entries, clues.size());
    std::int32_t most_digits = 0;
    for (const auto& clues : sheets.row_clues) {
        std::int32_t digits = 0;
        for (std::int32_t v : clues)
            digits += digits_of(v);
        most_digits = std::max(most_digits, digits);
    }
    const std::int32_t top_band = 6 * static_cast<std::int32_t>(most_entries) + 1;
    // A number of d digits takes 4 * d + 2 pixels, which is at most 6 * d, so the band is wide
    // enough for every row.
    const std::int32_t left_band = 6 * most_digits + 1;
    const std::int32_t grid_w = (cell + 1) * w + w / 5 + 2;
    const std::int32_t grid_h = (cell + 1) * h + h / 5 + 2;
    sheets.canvas_width = left_band + grid_w + 1;
    sheets.canvas_height = top_band + grid_h + 1;

    sheets.puzzle.assign(static_cast<std::size_t>(sheets.canvas_width) * sheets.canvas_height, 1);
    Sheet puzzle{sheets.canvas_width, sheets.canvas_height, sheets.puzzle};

    // Cell positions: one line before every cell, two before every fifth.
    std::vector<std::int32_t> left(w), top(h);
    for (std::int32_t i = 0; i < w; ++i)
        left[i] = left_band + (cell + 1) * i + i / 5 + 2;
    for (std::int32_t j = 0; j < h; ++j)
        top[j] = top_band + (cell + 1) * j + j / 5 + 2;

    std::vector<std::int32_t> line_x, line_y;
    for (std::int32_t i = 0; i < w; ++i) {
        line_x.push_back(left[i] - 1);
        if (i % 5 == 0)
            line_x.push_back(left[i] - 2);
    }
    // The closing double line needs the last cell, so the picture must have at least one column
    // and one row.
    line_x.push_back(left[w - 1] + cell);
    line_x.push_back(left[w - 1] + cell + 1);
    for (std::int32_t j = 0; j < h; ++j) {
        line_y.push_back(top[j] - 1);
        if (j % 5 == 0)
            line_y.push_back(top[j] - 2);
    }
    line_y.push_back(top[h - 1] + cell);
    line_y.push_back(top[h - 1] + cell + 1);
    for (std::int32_t x : line_x)
        for (std::int32_t y = top_band; y < top_band + grid_h; ++y)
            puzzle.black(x, y);
    for (std::int32_t y : line_y)
        for (std::int32_t x = left_band; x < left_band + grid_w; ++x)
            puzzle.black(x, y);

    // Numbers: the last run nearest the grid.
    for (std::int32_t i = 0; i < w; ++i) {
        // Works on a copy, so the 0 shown for an empty line does not end up in the returned clues.
        std::vector<std::int32_t> clues = sheets.column_clues[i];
        if (clues.empty())
            clues.push_back(0);
        std::int32_t t = top_band;
        for (std::size_t k = clues.size(); k-- > 0;) {
            t -= 6;
            const std::int32_t v = clues[k];
            // Aligns the numbers to the right of the column, with one pixel left free.
            const std::int32_t ones = left[i] + cell - 4;
            if (v >= 100)
                puzzle.glyph(ones - 8, t, v / 100);
            if (v >= 10)
                puzzle.glyph(ones - 4, t, v / 10 % 10);
            puzzle.glyph(ones, t, v % 10);
        }
    }
    for (std::int32_t j = 0; j < h; ++j) {
        std::vector<std::int32_t> clues = sheets.row_clues[j];
        if (clues.empty())
            clues.push_back(0);
        std::int32_t right_edge = left_band;   // the next number ends 2 columns left of this
        for (std::size_t k = clues.size(); k-- > 0;) {
            const std::int32_t v = clues[k];
            const std::int32_t d = digits_of(v);
            // Digits are 3 pixels wide in steps of 4. For 12 the digits start 8 and 4 pixels left
            // of the edge, and the next number's edge moves 10 to the left.
            std::int32_t px = right_edge - 4 * d;
            for (std::int32_t n = d; n-- > 0;) {
                std::int32_t divisor = n == 2 ? 100 : n == 1 ? 10 : 1;
                puzzle.glyph(px, top[j] + 1, n == 2 ? v / divisor : v / divisor % 10);
                px += 4;
            }
            right_edge -= 4 * d + 2;
        }
    }

    // Copied only once grid and numbers are complete, so both sheets match outside the filled
    // cells.
    sheets.solution = sheets.puzzle;
    Sheet solution{sheets.canvas_width, sheets.canvas_height, sheets.solution};
    for (std::int32_t j = 0; j < h; ++j)
        for (std::int32_t i = 0; i < w; ++i)
            if (picture.cells[static_cast<std::size_t>(j) * w + i])
                for (std::int32_t y = top[j] + 1; y < top[j] + cell - 1; ++y)
                    for (std::int32_t x = left[i] + 1; x < left[i] + cell - 1; ++x)
                        solution.black(x, y);
    return sheets;
}

std::vector<std::uint8_t> reference_mono_bmp(const std::vector<std::uint8_t>& canvas, std::int32_t width,
                                             std::int32_t height)
{
    // BMP rows are padded to four bytes: width 32 takes 4 bytes, width 33 takes 8.
    const std::uint32_t row_bytes = (static_cast<std::uint32_t>(width) + 31) / 32 * 4;
    const std::uint32_t image = row_bytes * static_cast<std::uint32_t>(height);
    // The pixels follow 62 bytes of headers: 14 for the file, 40 for the image and 8 for two
    // palette entries.
    std::vector<std::uint8_t> file(62 + static_cast<std::size_t>(image), 0);
    auto le = [&](std::size_t at, std::uint32_t value, int bytes) {
        for (int b = 0; b < bytes; ++b)
            file[at + b] = static_cast<std::uint8_t>(value >> (8 * b));
    };
    file[0] = 'B';
    file[1] = 'M';
    le(2, 62 + image, 4);
    le(10, 62, 4);
    le(14, 40, 4);
    le(18, static_cast<std::uint32_t>(width), 4);
    le(22, static_cast<std::uint32_t>(height), 4);
    le(26, 1, 2);
    le(28, 1, 2);
    le(34, image, 4);
    // Palette entry 0 stays black and entry 1 becomes white, matching the canvas values.
    file[58] = file[59] = file[60] = 0xFF;
    for (std::int32_t r = 0; r < height; ++r) {
        // A positive height means rows are stored from the bottom up.
        const std::int32_t y = height - 1 - r;
        std::uint8_t* row = file.data() + 62 + static_cast<std::size_t>(r) * row_bytes;
        for (std::int32_t x = 0; x < width; ++x)
            if (canvas[static_cast<std::size_t>(y) * width + x])
                row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
    return file;
}

} // namespace bench

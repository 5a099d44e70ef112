// Clue numbers in the 3 x 5 font: columns stacked above the grid, rows packed
// to its left.
#include "render/digits.h"

#include <cassert>

namespace {

// Draws v with its last digit's glyph at ones_x and the others 4 pixels
// apart to its left. Values stay below 1000 (the reader caps picture sides at
// 999), so the hundreds digit is a single glyph.
void draw_number(Nonogram& nonogram, std::int32_t ones_x, std::int32_t y, std::int32_t v)
{
    if (v > 99)
        draw_digit(nonogram, ones_x - 8, y, static_cast<std::uint8_t>(v / 100));
    if (v > 9)
        draw_digit(nonogram, ones_x - 4, y, static_cast<std::uint8_t>((v / 10) % 10));
    draw_digit(nonogram, ones_x, y, static_cast<std::uint8_t>(v % 10));
}

} // namespace

void give_empty_list_a_zero(ClueList& clues)
{
    if (clues.empty())
        clues.push_back(0);
}

void draw_digit(Nonogram& nonogram, std::int32_t x, std::int32_t y, std::uint8_t digit)
{
    assert(digit < digit_font.size());
    const std::uint16_t glyph = digit_font[digit];
    std::uint8_t* const canvas = nonogram.puzzle_canvas.get();
    const std::int32_t canvas_width = nonogram.canvas_width;
    if (x >= 0 && y >= 0 && x <= canvas_width - 3 && y <= nonogram.canvas_height - 5) {
        // The whole glyph lies on the canvas, the usual case: no clipping
        // per pixel and no branch: a pixel whose bit is set is and-ed with 0,
        // the others with 0xFF, so they keep their value.
        std::uint8_t* row = canvas + static_cast<std::size_t>(y) * static_cast<std::size_t>(canvas_width) +
                            static_cast<std::size_t>(x);
        for (std::int32_t i = 0; i < 5; ++i, row += canvas_width)
            for (std::int32_t j = 0; j < 3; ++j)
                row[j] &= static_cast<std::uint8_t>(((glyph >> (15 - 3 * i - j)) & 1) - 1);
        return;
    }
    for (std::int32_t i = 0; i < 5; ++i)
        for (std::int32_t j = 0; j < 3; ++j)
            if ((glyph >> (15 - 3 * i - j)) & 1)
                paint_black(nonogram, x + j, y + i, canvas);
}

void draw_column_number(Nonogram& nonogram, std::int32_t x, std::int32_t top, std::int32_t value)
{
    draw_number(nonogram, x + cell_width - 4, top, value);
}

void draw_column_clues(Nonogram& nonogram, std::int32_t x, std::int32_t y, ClueList& clues)
{
    give_empty_list_a_zero(clues);
    // The last run sits nearest the grid; each number above it 6 rows higher.
    std::int32_t top = y;
    for (auto entry = clues.rbegin(); entry != clues.rend(); ++entry) {
        top -= 6;
        draw_column_number(nonogram, x, top, *entry);
    }
}

void draw_row_clues(Nonogram& nonogram, std::int32_t y, std::int32_t right, ClueList& clues)
{
    give_empty_list_a_zero(clues);
    // Each number takes 4 pixels per digit plus 2 of spacing, from the right.
    std::int32_t used = 0;
    for (auto entry = clues.rbegin(); entry != clues.rend(); ++entry) {
        used += 4 * digit_count(*entry);
        draw_number(nonogram, right - used + 4 * (digit_count(*entry) - 1), y, *entry);
        used += 2;
    }
}

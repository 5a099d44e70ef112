// The built-in 3 x 5 digit font and the placing of clue numbers.
#pragma once

#include <array>
#include <cstdint>

#include "core/nonogram.h"
#include "puzzle/clues.h"

// Glyph of digit d: the pixel in glyph row i (0 = top) and column j
// (0 = left) is black when bit 15 - 3i - j is set. Bit 0 is unused.
inline constexpr std::array<std::uint16_t, 10> digit_font = {
    0xF6DE, 0x4924, 0xE7CE, 0xE79E, 0xB792, 0xF39E, 0x93DE, 0xE492, 0xF7DE, 0xF792,
};

// Blackens the set pixels of digit's glyph with its top-left pixel at (x, y)
// on puzzle_canvas; clear bits leave the canvas as it is.
void draw_digit(Nonogram& nonogram, std::int32_t x, std::int32_t y, std::uint8_t digit);

// Stacks a column's numbers upward from the grid's top line y, right-aligned
// in the column whose first interior pixel column is x.
void draw_column_clues(Nonogram& nonogram, std::int32_t x, std::int32_t y, ClueList& clues);

// An empty line shows a single zero: the list receives one entry 0, which
// it keeps. Both list drawers, and build_canvases, apply it before drawing.
void give_empty_list_a_zero(ClueList& clues);

// One entry of a column's list: value right-aligned in the column whose first
// interior pixel column is x, its glyphs' top row at top. draw_column_clues
// draws each entry with it; build_canvases calls it to draw the numbers of
// all columns one stripe of rows at a time.
void draw_column_number(Nonogram& nonogram, std::int32_t x, std::int32_t top, std::int32_t value);

// Packs a row's numbers leftward from the grid's left line right, with their
// glyphs' top row at y.
void draw_row_clues(Nonogram& nonogram, std::int32_t y, std::int32_t right, ClueList& clues);

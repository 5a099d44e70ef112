// Sheet layout: sizes, grid lines, clue placement, the solution fill and the givens.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/nonogram.h"
#include "puzzle/clues.h"

// Sizes both canvases, draws the puzzle sheet (grid and clues, on
// puzzle_canvas), copies it to solution_canvas and blacks in the filled
// cells there. Empty clue lists receive a single 0 as they are drawn.
void build_canvases(Nonogram& nonogram, std::vector<ClueList>& column_clues, std::vector<ClueList>& row_clues,
                    std::int32_t row_band_width, std::int32_t column_band_height);

// Sizes the canvases and draws only the puzzle sheet, on puzzle_canvas, as
// build_canvases draws it; solution_canvas is left alone.
void build_puzzle_canvas(Nonogram& nonogram, std::vector<ClueList>& column_clues, std::vector<ClueList>& row_clues,
                         std::int32_t row_band_width, std::int32_t column_band_height);

// Blacks in, on puzzle_canvas drawn with these bands, the square of each of
// cells (numbered row * width + column) exactly as the solution sheet blacks
// a filled cell: the same pixels.
void black_in_cells(Nonogram& nonogram, std::int32_t row_band_width, std::int32_t column_band_height,
                    std::span<const std::int32_t> cells);

// Lines on puzzle_canvas, clipped at its edges; nothing for length <= 0.
void draw_vertical_line(Nonogram& nonogram, std::int32_t x, std::int32_t first_y, std::int32_t length);
void draw_horizontal_line(Nonogram& nonogram, std::int32_t y, std::int32_t first_x, std::int32_t length);

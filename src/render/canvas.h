// Sheet layout: sizes, grid lines, clue placement and the solution fill.
#pragma once

#include <cstdint>
#include <vector>

#include "core/nonogram.h"
#include "puzzle/clues.h"

// Sizes both canvases, draws the puzzle sheet (grid and clues, on
// puzzle_canvas), copies it to solution_canvas and blacks in the filled
// cells there. Empty clue lists receive a single 0 as they are drawn.
void build_canvases(Nonogram& nonogram, std::vector<ClueList>& column_clues, std::vector<ClueList>& row_clues,
                    std::int32_t row_band_width, std::int32_t column_band_height);

// Lines on puzzle_canvas, clipped at its edges; nothing for length <= 0.
void draw_vertical_line(Nonogram& nonogram, std::int32_t x, std::int32_t first_y, std::int32_t length);
void draw_horizontal_line(Nonogram& nonogram, std::int32_t y, std::int32_t first_x, std::int32_t length);

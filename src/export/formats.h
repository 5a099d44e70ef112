// The puzzle of one picture in the exchange formats that nonogram solvers,
// apps and sites read, one file for each format. Each writer takes the clue
// lists compute_clues makes and returns the whole text, UTF-8.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "puzzle/clues.h"

namespace formats {

struct Puzzle {
    std::string title;   // UTF-8; the picture's file name without folder or extension
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<ClueList> column_clues;   // left to right, each top to bottom
    std::vector<ClueList> row_clues;      // top to bottom, each left to right
    // The picture, row by row, nonzero filled.
    std::span<const std::uint8_t> cells;
    // Cells known from the start (row * width + column, increasing): the
    // givens, filled on the sheet. Only Pattern's IDs carry them.
    std::span<const std::int32_t> givens;
};

// Steve Simpson's .non text: title, width, height, the rows and columns one
// clue a line (0 for an empty line) and the picture as the goal line.
std::string non(const Puzzle& puzzle);

// webpbn's PBN XML: a puzzleset of one black-on-white grid puzzle, its
// clues and the picture as its goal solution.
std::string xml(const Puzzle& puzzle);

// A game ID of Simon Tatham's Pattern: "WxH:", the column clues then the row
// clues, and the givens as known filled cells. Pattern takes no 1 x 1 grid:
// the caller refuses it.
std::string pattern(const Puzzle& puzzle);

} // namespace formats

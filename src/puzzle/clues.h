// Run-length clues of every column and row, and the room they take on a sheet.
#pragma once

#include <cstdint>
#include <vector>

#include "core/nonogram.h"

// Lengths of the runs of filled cells along one line, in order; each >= 1.
using ClueList = std::vector<std::int32_t>;

// Fills column_clues with width lists (top to bottom) and row_clues with
// height lists (left to right). Both sets must be empty.
void compute_clues(const Nonogram& nonogram, std::vector<ClueList>& column_clues,
                   std::vector<ClueList>& row_clues);

// row_band_width = 6 x (largest digit total of a row) + 1;
// column_band_height = 6 x (largest number of entries of a column) + 1.
void measure_clue_bands(const Nonogram& nonogram, const std::vector<ClueList>& column_clues,
                        const std::vector<ClueList>& row_clues, std::int32_t& row_band_width,
                        std::int32_t& column_band_height);

// Decimal digits of value: 0 below 0, 1 to 5 up to 99999, 6 from 100000 on.
std::int32_t digit_count(std::int32_t value);

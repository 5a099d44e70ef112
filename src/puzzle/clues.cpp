// Clue derivation: run lengths along every column and row.
#include "puzzle/clues.h"

#include <algorithm>

namespace {

// Appends to clues the runs of filled cells along the line that starts at
// cell (x, y) and takes length steps of (dx, dy). Columns and rows share it.
void scan_line(const Nonogram& nonogram, std::int32_t x, std::int32_t y, std::int32_t dx, std::int32_t dy,
               std::int32_t length, ClueList& clues)
{
    std::int32_t run = 0;
    for (std::int32_t i = 0; i < length; ++i, x += dx, y += dy) {
        if (cell_at(nonogram, x, y) != 0) {
            ++run;
        } else if (run != 0) {
            clues.push_back(run);
            run = 0;
        }
    }
    if (run != 0)
        clues.push_back(run);
}

} // namespace

void compute_clues(const Nonogram& nonogram, std::vector<ClueList>& column_clues,
                   std::vector<ClueList>& row_clues)
{
    column_clues.resize(static_cast<std::size_t>(std::max(nonogram.width, 0)));
    for (std::int32_t x = 0; x < nonogram.width; ++x)
        scan_line(nonogram, x, 0, 0, 1, nonogram.height, column_clues[x]);
    row_clues.resize(static_cast<std::size_t>(std::max(nonogram.height, 0)));
    for (std::int32_t y = 0; y < nonogram.height; ++y)
        scan_line(nonogram, 0, y, 1, 0, nonogram.width, row_clues[y]);
}

void measure_clue_bands(const Nonogram& /*nonogram*/, const std::vector<ClueList>& column_clues,
                        const std::vector<ClueList>& row_clues, std::int32_t& row_band_width,
                        std::int32_t& column_band_height)
{
    std::int32_t most_digits = 0;
    for (const ClueList& clues : row_clues) {
        std::int32_t digits = 0;
        for (std::int32_t value : clues)
            digits += digit_count(value);
        most_digits = std::max(most_digits, digits);
    }
    row_band_width = 6 * most_digits + 1;

    std::size_t most_entries = 0;
    for (const ClueList& clues : column_clues)
        most_entries = std::max(most_entries, clues.size());
    column_band_height = 6 * static_cast<std::int32_t>(most_entries) + 1;
}

std::int32_t digit_count(std::int32_t value)
{
    if (value < 0)
        return 0;
    if (value < 10)
        return 1;
    if (value < 100)
        return 2;
    if (value < 1000)
        return 3;
    if (value < 10000)
        return 4;
    if (value < 100000)
        return 5;
    return 6;
}

// The difficulty count: the fixed procedure of difficulty.h on a grid and a
// queue of its own, with the check's line solver.
//
// The cells are kept twice, row by row and column by column, so that every
// line is one stretch of bytes to copy and compare; a cell a solve fixed is
// written to both. Cells are only ever fixed, never taken back, so the
// known ends a solve read of a line stay true and the next solve of that
// line skips them.
#include "solve/difficulty.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstring>

#include "core/texts.h"
#include "solve/line_solver.h"

namespace solve {

namespace {

// The first position in [from, to) where a and b differ, or to: eight cells
// at a time while they agree, since most of a line's cells do.
std::int32_t next_difference(const std::uint8_t* a, const std::uint8_t* b, std::int32_t from, std::int32_t to)
{
    while (from + 8 <= to && std::memcmp(a + from, b + from, 8) == 0)
        from += 8;
    while (from < to && a[from] == b[from])
        ++from;
    return from;
}

} // namespace

Difficulty rate_clues(std::int32_t width, std::int32_t height, const std::vector<ClueList>& column_clues,
                      const std::vector<ClueList>& row_clues)
{
    assert(width >= 0 && height >= 0);
    assert(column_clues.size() == std::size_t(width) && row_clues.size() == std::size_t(height));
    Difficulty difficulty;
    difficulty.lines = width + height;
    const std::size_t lines = std::size_t(difficulty.lines);
    const std::size_t cell_total = std::size_t(width) * std::size_t(height);
    const std::int32_t longest = std::max(width, height);
    // Lines are rows 0..height-1, then columns.
    auto clue_of = [&](std::size_t line) -> const ClueList& {
        return line < std::size_t(height) ? row_clues[line] : column_clues[line - std::size_t(height)];
    };

    // Every buffer, once.
    std::vector<LineClue> clues(lines);
    std::vector<std::uint8_t> broken(lines, 0);   // an entry below 1: nothing fits
    std::size_t start_count = lines;
    for (std::size_t line = 0; line < lines; ++line)
        start_count += clue_of(line).size();
    std::vector<std::int32_t> starts(start_count, 0);
    std::vector<LineEnds> ends(lines);
    std::vector<std::uint8_t> by_row(cell_total, unknown);
    std::vector<std::uint8_t> by_column(cell_total, unknown);
    std::vector<std::uint8_t> solved_line(std::size_t(longest) + 1, unknown);
    std::vector<std::int32_t> queue(lines + 1, 0);   // a ring; a line is in it at most once
    std::vector<std::uint8_t> queued(lines, 1);
    LineScratch scratch;
    reserve_line_scratch(scratch, longest);

    std::size_t next_start = 0;
    for (std::size_t line = 0; line < lines; ++line) {
        const ClueList& clue = clue_of(line);
        broken[line] = !prepare_line_clue(clue.data(), static_cast<std::int32_t>(clue.size()),
                                          starts.data() + next_start, clues[line]);
        next_start += clue.size() + 1;
        queue[line] = static_cast<std::int32_t>(line);
    }
    std::size_t head = 0;
    std::size_t count = lines;
    std::size_t unknown_count = cell_total;
    std::int64_t steps = 0;   // the line solver's own work, not part of the score

    while (count != 0) {
        const std::size_t line = std::size_t(queue[head]);
        head = (head + 1) % queue.size();
        --count;
        queued[line] = 0;
        ++difficulty.solves;

        const bool is_row = line < std::size_t(height);
        const std::int32_t length = is_row ? width : height;
        const std::size_t index = is_row ? line : line - std::size_t(height);   // row or column number
        std::uint8_t* const cells = (is_row ? by_row : by_column).data() + index * std::size_t(length);
        // A solve reads and changes only the cells between the known ends
        // its last solve of the line read.
        const std::int32_t low = ends[line].right >= 0 ? ends[line].left : 0;
        const std::int32_t high = ends[line].right >= 0 ? ends[line].right : length;
        std::copy(cells + low, cells + high, solved_line.data() + low);
        if (broken[line] || !solve_line(clues[line], solved_line.data(), length, scratch, steps, &ends[line]))
            return difficulty;
        for (std::int32_t i = next_difference(cells, solved_line.data(), low, high); i < high;
             i = next_difference(cells, solved_line.data(), i + 1, high)) {
            const std::uint8_t value = solved_line[std::size_t(i)];
            cells[i] = value;
            --unknown_count;
            // The crossing line, and the cell in its own copy.
            const std::size_t across = std::size_t(i);
            std::size_t crossing = 0;
            if (is_row) {
                by_column[across * std::size_t(height) + index] = value;
                crossing = std::size_t(height) + across;
            } else {
                by_row[across * std::size_t(width) + index] = value;
                crossing = across;
            }
            if (!queued[crossing]) {
                queued[crossing] = 1;
                queue[(head + count) % queue.size()] = static_cast<std::int32_t>(crossing);
                ++count;
            }
        }
    }
    difficulty.solved = unknown_count == 0;
    return difficulty;
}

Difficulty rate_puzzle(const Nonogram& nonogram)
{
    std::vector<ClueList> column_clues;
    std::vector<ClueList> row_clues;
    compute_clues(nonogram, column_clues, row_clues);
    return rate_clues(nonogram.width, nonogram.height, column_clues, row_clues);
}

// T = solves / lines against a cut of tenths / 10, both sides times
// 10 x lines.
DifficultyLevel level_of(const Difficulty& difficulty)
{
    assert(difficulty.solves >= 0 && difficulty.lines >= 0);
    const std::int64_t solves = 10 * difficulty.solves;
    const std::int64_t lines = difficulty.lines;
    if (solves < 30 * lines || lines == 0)
        return DifficultyLevel::facile;
    if (solves < 55 * lines)
        return DifficultyLevel::moyen;
    if (solves < 90 * lines)
        return DifficultyLevel::difficile;
    return DifficultyLevel::expert;
}

// floor(10 T + 1/2) = floor((20 solves + lines) / (2 lines)).
std::int32_t score_tenths(const Difficulty& difficulty)
{
    assert(difficulty.solves >= 0 && difficulty.lines >= 0);
    if (difficulty.lines == 0)
        return 0;
    const std::int64_t lines = difficulty.lines;
    return static_cast<std::int32_t>((20 * difficulty.solves + lines) / (2 * lines));
}

std::string_view level_name(DifficultyLevel level)
{
    switch (level) {
    case DifficultyLevel::facile:
        return texts::level_facile;
    case DifficultyLevel::moyen:
        return texts::level_moyen;
    case DifficultyLevel::difficile:
        return texts::level_difficile;
    case DifficultyLevel::expert:
        return texts::level_expert;
    }
    return texts::level_expert;
}

} // namespace solve

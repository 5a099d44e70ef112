// The difficulty of a puzzle that line logic solves: how many line solves a
// fixed procedure makes, per line of the puzzle.
//
// The procedure: a queue holds every row from top to bottom, then every
// column from left to right, and no cell is known; the first line is taken
// off and solved completely (one solve, whatever it fixes); each cell it
// fixed puts the line that crosses it there at the end of the queue unless
// it is queued already; until the queue is empty. The score T is the number
// of solves divided by the number of lines (rows + columns). The order is
// part of the definition (another order changes T by up to a sixth), so the
// count is made here on one thread with a queue of its own, apart from the
// check's line logic, and is the same on every machine.
//
// The levels cut T at 3, 5.5 and 9: on a collection of published puzzles,
// these bands do not overlap in pbnsolve's own difficulty figure.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/nonogram.h"
#include "puzzle/clues.h"

namespace solve {

enum class DifficultyLevel { facile, moyen, difficile, expert };

struct Difficulty {
    std::int64_t solves = 0;  // line solves of the fixed procedure
    std::int32_t lines = 0;   // rows + columns
    bool solved = false;      // the procedure fixed every cell
};

// Runs the procedure on width column clues (top to bottom) and height row
// clues (left to right). A solve that finds no arrangement of its line's
// clue (clues that no grid fits) stops it there, counted, with solved
// false. Allocates once, before the first solve. Throws std::bad_alloc when
// memory runs out.
Difficulty rate_clues(std::int32_t width, std::int32_t height, const std::vector<ClueList>& column_clues,
                      const std::vector<ClueList>& row_clues);

// The same for the clues of the record's cells (which must hold a picture).
Difficulty rate_puzzle(const Nonogram& nonogram);

// The band of T = solves / lines, from exact integer comparisons: facile
// below 3, moyen below 5.5, difficile below 9, expert from 9 on. Meant for
// a rating that solved the puzzle; one of no lines is facile.
DifficultyLevel level_of(const Difficulty& difficulty);

// T rounded half up to one decimal, times ten (4.45 gives 45); 0 for no
// lines. The level comes from T itself, so 2.95 is facile and shows 3.0.
std::int32_t score_tenths(const Difficulty& difficulty);

// "facile", "moyen", "difficile" or "expert", as the report shows it.
std::string_view level_name(DifficultyLevel level);

} // namespace solve

// The clause search: the puzzle, with every solution but the guide ruled
// out, written as clauses for the clause solver, which learns from each
// dead end what the other searches forget. It takes turns with them and
// keeps everything it learnt from turn to turn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "solve/board.h"
#include "solve/clauses.h"
#include "solve/search.h"

namespace solve {

struct ClauseSearch {
    // Puzzles whose clauses would hold more literals than this are left to
    // the other searches: 1 M literals (80 x 80 stripes) take about 25 MB
    // with what the solver learns within the default bound; twice as many
    // took 46 MB.
    std::size_t largest_literals = std::size_t(1) << 20;
    bool started = false;
    bool too_large = false;
    ClauseSolver solver;
    std::vector<std::uint8_t> given;   // per cell: known at the root and given to the solver
    std::int64_t spent = 0;            // steps of every turn so far
};

// Literals of the clauses of a puzzle with these clues (every cell open).
std::size_t clause_literals(const Board& board);

// Continues the clause search until the steps pass until or root's bound.
// Cells known at root since the last turn are given to the solver. On
// found, grid holds a solution unlike the guide; on exhausted, the guide is
// the only solution; on out_of_steps the turn is over (and always, at once,
// when the puzzle is too large for it). root must be consistent, with a
// guide that solves the clues.
Search continue_clause_search(Board& root, ClauseSearch& search, std::int64_t until, std::vector<std::uint8_t>& grid);

// Bytes the clause search holds.
std::size_t clause_search_bytes(const ClauseSearch& search);

} // namespace solve

// The puzzle check: does a set of clues have one solution, and can line
// logic alone reach it?
#pragma once

#include <cstdint>
#include <vector>

#include "core/nonogram.h"
#include "puzzle/clues.h"

namespace solve {

struct LineState;

enum class Verdict {
    no_solution,   // no grid has these clues (never for a picture's own clues)
    logic,         // line logic alone fixes every cell
    guessing,      // one solution, but line logic stops before the end
    several,       // at least two grids have these clues
    undecided,     // the work bound ran out first
};

struct CheckResult {
    Verdict verdict = Verdict::undecided;
    // The cell the verdict names, counted from 0; -1 for no_solution and logic.
    std::int32_t row = -1;
    std::int32_t column = -1;
    // Row by row, 0 empty, 1 filled. For logic and guessing the solution;
    // for several the solution the check started from (the picture, when
    // one was given) in first and another one in second, which differ first
    // at (row, column) in reading order. Empty otherwise.
    std::vector<std::uint8_t> first;
    std::vector<std::uint8_t> second;
    // Bytes of every buffer the check allocated (the clues, the grid states,
    // the trail, the search's stack, the line solver's tables), at their
    // largest: the check's own memory.
    std::size_t memory_bytes = 0;
    // The check's work, in the steps the bound counts, line logic included.
    std::int64_t steps = 0;
};

// The default work bound, in steps of the check (cells visited by the line
// solver, the line scans and the checks of candidate grids), counted from
// the end of line logic, which always runs to its fixed point. Steps cost
// about 1 ns each on the machine the benchmarks ran on, so what follows line
// logic ends within about a fifth of a second on any picture; random
// pictures up to 100 x 100 that still run out are rare and need many times
// more.
inline constexpr std::int64_t default_step_bound = 200'000'000;

// Checks arbitrary clues: width column clues (top to bottom) and height row
// clues (left to right). picture, when not null, is a grid of width x height
// cells (row by row, nonzero filled) that satisfies the clues; the search
// tries its values first. Throws std::bad_alloc when memory runs out.
// When fixed_point is not null and line logic leaves cells open on the way
// to a verdict, it receives line logic's fixed point (with the picture as
// the guide), for find_givens to start from.
CheckResult check_clues(std::int32_t width, std::int32_t height, const std::vector<ClueList>& column_clues,
                        const std::vector<ClueList>& row_clues, const std::uint8_t* picture,
                        std::int64_t step_bound = default_step_bound, LineState* fixed_point = nullptr);

// Checks the puzzle of the record's cells (which must hold a picture).
CheckResult check_puzzle(const Nonogram& nonogram, std::int64_t step_bound = default_step_bound,
                         LineState* fixed_point = nullptr);

} // namespace solve

// The exact line deduction for lines of up to about a hundred cells, each
// set of split points in one or two machine words.
#pragma once

#include <cstdint>

namespace solve {

// The longest line solve_short takes: 62 cells, or 126 where the compiler
// has 128-bit integers.
std::int32_t short_line_most();

// Fixes every unknown cell of cells[0, n) that takes the same value in all
// arrangements of runs[0, k) agreeing with the known cells, as the table
// solvers do; n at most short_line_most(). Returns false, changing nothing,
// when no arrangement agrees. Counts no steps: the caller counts the work
// of the solve this one stands in for. When rows is not null, it receives
// the rows of windows that the wide table would work out and go through
// (from the left; from the right and gathering the cells' values too when
// some arrangement agrees), for that count.
bool solve_short(const std::int32_t* runs, std::int32_t k, std::uint8_t* cells, std::int32_t n,
                 std::int32_t* rows = nullptr);

} // namespace solve

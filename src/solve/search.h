// The check's search with undo, guided by a grid that solves the clues.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "solve/board.h"

namespace solve {

enum class Search { found, exhausted, out_of_steps };

// Searches for a solution from the current (propagated, consistent) state,
// trying the guide's values first. On found, grid holds it; on exhausted,
// the state is back where it started.
Search search_solution(Board& board, std::vector<std::uint8_t>& grid);

enum class Root { proved, second_solution, postponed, out_of_steps };

// Tries an unknown cell opposite to the guide at the root: a contradiction or
// an exhausted search proves it equals the guide (and fixes it); a solution
// found is a second one, in grid. A search that spends local_steps is given
// up for now and the cell left unknown.
Root try_cell(Board& board, std::size_t cell, std::int64_t local_steps, std::vector<std::uint8_t>& grid);

} // namespace solve

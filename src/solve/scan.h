// Shortcuts of the check that need a guide solving every clue: scans of
// the guide for the commonest second solutions, and probing of each
// unknown cell with both values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "solve/board.h"

namespace solve {

// Two diagonal cells of a 2 x 2 square that can trade places with the
// other diagonal, every cell beside the square in its rows and columns
// empty. Returns the square's top left cell, or -1.
std::int64_t find_diagonal_swap(Board& board);

// Four cells at the corners of a rectangle whose two rows and two columns
// each keep their clue when their two corners change. Returns true with the
// corners (top left, top right, bottom left, bottom right), or false; stops
// when the bound is spent.
bool find_rectangle_move(Board& board, std::size_t corners[4]);

enum class Probe { progress, no_progress, second_solution, out_of_steps };

// Probes every unknown cell with both values, in reading order; on
// second_solution, grid holds it.
Probe probe_round(Board& board, std::vector<std::uint8_t>& grid);

} // namespace solve

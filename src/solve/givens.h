// Givens: filled cells of the picture printed on the puzzle sheet
// beforehand, chosen so that line logic from the clues, with those cells
// known, fixes every cell (and so reaches the picture, the one solution).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/nonogram.h"

namespace solve {

struct LineState;

struct Givens {
    // Cell numbers (row * width + column), increasing; filled cells of the
    // picture. Empty when line logic alone solves the puzzle.
    std::vector<std::int32_t> cells;
    // False when the work bound ran out: while choosing, every filled cell
    // line logic still left open was added; while thinning, the givens not
    // yet judged all stayed. The set is still valid, but some given may be
    // spared.
    bool irreducible = true;
    // False when the choices were all made the plain greedy way (the filled
    // cell that leaves fewest cells unknown, the first in reading order on
    // a tie) and thinned in reading order, or are fewer than that method's:
    // then there are never more givens than it gives. True when the bound
    // ran short of that: the choices from more than 10,000 cells left open
    // are lazy, and so are those made after the exact ones' share.
    bool bound_spent = false;
    // Bytes of every buffer the search for givens allocated, at their largest.
    std::size_t memory_bytes = 0;
    // The search's work in the steps the bound counts, line logic from the
    // clues included (the bound counts from its end).
    std::int64_t steps = 0;
};

// The work bound of the search for givens, in the check's own steps, so
// that a picture gets the same givens on every machine: so many steps a
// cell, within the least and the most bound. At 100 x 100 cells it holds
// the time near half a second; the most holds any picture up to 999 x 999
// well within two.
inline constexpr std::int64_t givens_steps_per_cell = 40'000;
inline constexpr std::int64_t least_givens_bound = 200'000'000;
inline constexpr std::int64_t most_givens_bound = 800'000'000;

std::int64_t givens_bound(std::int32_t width, std::int32_t height);

// Works out the givens of the record's picture (which must hold one),
// within step_bound steps, or givens_bound of its size. Throws
// std::bad_alloc when memory runs out.
Givens find_givens(const Nonogram& nonogram);
Givens find_givens(const Nonogram& nonogram, std::int64_t step_bound);

// The same, starting from line logic's fixed point as the check left it in
// fixed_point (see check_puzzle), which is spent; when nothing was saved
// there, line logic runs from the clues as above. The givens, their steps
// included, are those find_givens gives without it; without step_bound,
// within givens_bound of the picture's size.
Givens find_givens(const Nonogram& nonogram, std::int64_t step_bound, LineState& fixed_point);
Givens find_givens(const Nonogram& nonogram, LineState& fixed_point);

} // namespace solve

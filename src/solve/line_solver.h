// The exact deduction on one line: every unknown cell that takes the same
// value in all arrangements of the clue that agree with the known cells.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace solve {

// Cell states while solving; a picture's 0/1 cell is empty/filled.
inline constexpr std::uint8_t unknown = 0;
inline constexpr std::uint8_t empty = 1;
inline constexpr std::uint8_t filled = 2;

// Buffers of one line solve, sized once for the longest line of a check so
// that solving never allocates.
struct LineScratch {
    std::vector<std::uint8_t> forward;        // prefix reachability, one window per run count
    std::vector<std::uint8_t> backward;       // suffix reachability, two windows in turn
    std::vector<std::uint8_t> gap;            // per cell: may be empty
    std::vector<std::int32_t> filled_before;  // per split: cells before it that may all be filled
    std::vector<std::int32_t> filled_from;    // per split: cells from it that may all be filled
    std::vector<std::int32_t> starts;         // least prefix length for each run count
    std::vector<std::int32_t> cover;          // difference array of possible runs
    std::vector<std::uint8_t> can_be_empty;
    std::int32_t max_length = -1;
};

// Sizes scratch for lines of up to max_length cells and any clue.
void reserve_line_scratch(LineScratch& scratch, std::int32_t max_length);

// Bytes the scratch holds.
std::size_t line_scratch_bytes(const LineScratch& scratch);

// Fixes, in cells[0, length), every unknown cell that is the same in all
// arrangements of clue[0, clue_count) agreeing with the known cells. Returns
// false, leaving cells unchanged, when no arrangement agrees (or a clue
// entry is below 1). Adds the work done to steps. length must not exceed
// the size scratch was reserved for.
bool solve_line(const std::int32_t* clue, std::int32_t clue_count, std::uint8_t* cells, std::int32_t length,
                LineScratch& scratch, std::int64_t& steps);

} // namespace solve

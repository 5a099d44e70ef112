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
// that solving never allocates. Bit sets hold 64 split points or cells a
// word, lowest first.
struct LineScratch {
    std::vector<std::uint64_t> forward;    // prefix reachability of the line, one window per run count
    std::vector<std::uint64_t> reverse;    // the same for the reversed line
    std::vector<std::uint64_t> fits;       // per run count: where its last run may end
    std::vector<std::uint64_t> mirrored;   // the reversed line's windows turned round
    std::vector<std::uint64_t> sides;      // per side: may-be-empty bits, then fit bits by doubling
    std::vector<std::uint64_t> marks;      // cells that may be filled, splits that may be gaps, a spare
    std::vector<std::int32_t> starts;      // least prefix length for each run count, for the byte table
    // The narrow table, a byte per split point.
    std::vector<std::uint8_t> narrow_forward;    // prefix reachability, one window per run count
    std::vector<std::uint8_t> narrow_backward;   // suffix reachability, two windows in turn
    std::vector<std::uint8_t> narrow_gap;        // per cell: may be empty
    std::vector<std::uint8_t> narrow_empty;      // per split: the cell before it may be empty
    std::vector<std::int32_t> filled_before;     // per split: cells before it that may all be filled
    std::vector<std::int32_t> filled_from;       // per split: cells from it that may all be filled
    std::vector<std::int32_t> cover;             // difference array of possible runs
    std::int32_t max_length = -1;
    // Skipping stretches of unknown cells in the wide table.
    std::vector<std::uint64_t> cell_masks;       // per side: cells that may be empty, that may be filled
    std::vector<std::int32_t> reps;              // per table: the rows computed, in increasing order
    std::vector<std::uint64_t> ones;             // every split of a window
    std::vector<std::int32_t> clue_starts;       // a clue's starts, for solving an unprepared clue
    std::vector<std::uint64_t> short_starts;     // per short run length: where such runs may start
    // Solving a line again from what it kept.
    std::vector<std::int32_t> changed_cells;     // the cells changed since the last solve, in order
    std::vector<std::uint8_t> row_state;         // per run count: which of its windows this solve computed
    std::vector<std::int32_t> rows_touched;      // the run counts whose windows it computed
};

// A clue with the room its runs take worked out once, so that solving a
// line costs nothing per run that the solve does not look at: starts[j] is
// the room runs 0..j-1 take, each with the empty cell after it (count + 1
// entries), longest the longest run, and bit r - 1 of short_lengths set
// when a run of r cells, r up to 8, is among them.
struct LineClue {
    const std::int32_t* runs = nullptr;
    const std::int32_t* starts = nullptr;
    std::int32_t count = 0;
    std::int32_t longest = 0;
    std::uint32_t short_lengths = 0;
};

// Fills starts (count + 1 entries) for runs[0, count) and points clue at
// both. Returns false when an entry is below 1.
bool prepare_line_clue(const std::int32_t* runs, std::int32_t count, std::int32_t* starts, LineClue& clue);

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

// What a solve read of a line's known ends: cells [0, left) and
// [right, length) are known, the first ends with an empty cell (or is
// empty), the second begins with one (or is empty), and they hold the
// clue's first left_runs and last right_runs runs. right < 0 means nothing
// was read yet.
struct LineEnds {
    std::int32_t left = 0;
    std::int32_t left_runs = 0;
    std::int32_t right = -1;
    std::int32_t right_runs = 0;
};

// The same for a prepared clue. When ends is not null, the ends it names
// are taken as read (they must still be known, as they were, and are
// neither read nor written again), and it is updated with the ends this
// solve read, so that a line solved again and again from its ends inwards
// is read once.
bool solve_line(const LineClue& clue, std::uint8_t* cells, std::int32_t length, LineScratch& scratch,
                std::int64_t& steps, LineEnds* ends = nullptr);

// What a line keeps from one solve to the next so that the next solve
// redoes only what the cells changed since then can reach: per run count
// j = 0..k, the splits (as in the tables above, over the whole line) that
// lie on some arrangement agreeing with the known cells, the lowest and
// highest of them, and the cells as the solve left them. Window j holds
// those splits from its lowest one on, bit d for split lowest + d, so that
// a window whose splits lie close together takes one word.
struct LineMemory {
    std::uint64_t* rows = nullptr;    // k + 1 windows of line_memory_words / (k + 1) words each
    std::int32_t* splits = nullptr;   // per window: its lowest and highest split
    std::uint8_t* cells = nullptr;    // the line's cells after the last solve
    bool kept = false;                // false: nothing kept, the next solve starts afresh
};

// Words of the windows a line of length cells keeps for clue; 0 when no
// arrangement can fit, so that there is nothing to keep.
std::size_t line_memory_words(const LineClue& clue, std::int32_t length);

// Whether a line with these cells gains from keeping its windows: while
// at least half of them are unknown (a line nearer its end is solved again
// a few times at most), but not while they hold a long stretch of unknown
// cells, where solve_line takes windows over instead of working them out.
// Reads cells [low, high) of line; long_unknown_at, kept per line between
// calls (-1 at first), is where such a stretch was found last, and is read
// first.
bool worth_keeping(const std::uint8_t* line, std::int32_t low, std::int32_t high, std::int32_t& long_unknown_at);

// The same deduction as solve_line, on the whole line, for a line that may
// have kept its windows since it was last solved (memory.kept): only the
// cells changed since then (each from unknown to known) are read again, and
// only the windows and cells they can reach are worked out again. Without
// kept windows, every window is worked out. On success memory holds the
// windows of this solve; at a contradiction it holds nothing (kept false).
bool solve_line_again(const LineClue& clue, std::uint8_t* cells, std::int32_t length, LineMemory& memory,
                      LineScratch& scratch, std::int64_t& steps);

} // namespace solve

// The check's board: the grid of cells being solved, the guide it is
// compared with, the trail that undoes trials, and line logic to its fixed
// point. The scans, the search and the verdict all work on one board.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/workers.h"
#include "puzzle/clues.h"
#include "solve/line_solver.h"

namespace solve {

enum class Flow { ok, contradiction, out_of_steps };

// One decision of the search: the trail's length before it, its cell and
// the value still to try.
struct Level {
    std::uint32_t mark;
    std::int32_t cell;
    std::uint8_t other;
    bool other_tried;
};

// One line of a batch solved by the line workers: what propagate needs to
// take the solve in as if it had made it itself.
struct BatchLine {
    std::int32_t line = 0;
    std::int32_t low = 0;      // the stretch copied and solved, [low, high)
    std::int32_t high = 0;
    LineEnds ends;             // the line's ends after the solve
    std::int64_t steps = 0;    // the solve's work
    bool solved = false;       // false at a contradiction
    std::int32_t changes = 0;  // cells the solve set, listed in the line's slot of LineWorkers::changed
};

// Threads that solve the lines of a large batch side by side (see
// propagate), started when a board first meets such a batch and stopped
// with their owner, which boards point to. Shared by the boards of one
// check, which propagate one at a time.
struct LineWorkers {
    std::int32_t most = 1;                 // threads that may take part, the caller's included
    workers::Pool* pool = nullptr;
    bool started = false;
    std::vector<LineScratch> scratch;      // one per thread but the caller's
    std::vector<std::uint8_t> cells;       // per thread: the line it solves, max_length cells
    // Per line of the batch, max_length entries: the cells its solve set,
    // in order, as twice the position plus 1 for filled; so that taking
    // them in reads a few bytes, not a line another processor wrote.
    std::vector<std::uint16_t> changed;
    std::vector<BatchLine> lines;
    std::int32_t max_length = 0;

    LineWorkers() = default;
    LineWorkers(const LineWorkers&) = delete;
    LineWorkers& operator=(const LineWorkers&) = delete;
    ~LineWorkers() { workers::stop(pool); }
};

// Threads a check may use for line logic: the machine's, up to eight.
std::int32_t line_worker_count();

// Bytes the line workers hold.
std::size_t line_workers_bytes(const LineWorkers& workers);

// Words taken from the system already cleared, so that a large buffer
// costs nothing until its pages are first written (a board sets aside its
// lines' kept windows whether or not they come to keep them).
struct ClearedWords {
    std::uint64_t* words = nullptr;
    std::size_t size = 0;

    ClearedWords() = default;
    ClearedWords(const ClearedWords& other) { *this = other; }
    ClearedWords& operator=(const ClearedWords& other);
    ~ClearedWords() { std::free(words); }
    // Sizes the buffer for count words, taking new ones only when the size
    // changes. Throws std::bad_alloc when the system has no room.
    void assign_cleared(std::size_t count);
    std::uint64_t* data() { return words; }
};

// Where a line's kept windows, their splits and its cells as last solved
// start in the board's buffers.
struct KeptAt {
    std::int64_t rows = -1;
    std::int64_t splits = 0;
    std::int64_t cells = 0;
};

// Line solves remembered by what they read: the line, its known ends and
// its cells between them. A search for givens solves the same short lines
// in the same states again and again, one trial after another; a solve found
// here is taken with the cells, ends and steps it gave, so that nothing but
// the time changes. Direct-mapped: each solve goes to the one slot its hash
// names, over the one there.
struct LineCacheSlot {
    std::uint64_t hash = 0;
    std::int32_t line = -1;   // -1: empty
    std::int32_t count = 0;   // cells read
    LineEnds ends_before;
    LineEnds ends_after;
    std::int64_t steps = 0;
};

struct LineCache {
    std::int32_t most_cells = 0;          // the longest line it takes
    std::int64_t found = 0;               // solves taken from it
    std::vector<LineCacheSlot> slots;     // a power of two of them
    std::unique_ptr<std::uint8_t[]> cells;   // per slot: the cells read, then as the solve left them
};

// Pictures whose lines are all this short remember their line solves where
// many trials repeat them, in line_cache_slots(cells) slots: about two a
// cell, from 1,024 to 16,384 (4 MB at 100 x 75).
inline constexpr std::int32_t cached_line_most = 128;
std::size_t line_cache_slots(std::size_t cells);

// A cache of slots for lines of at most most_cells cells.
void prepare_line_cache(LineCache& cache, std::int32_t most_cells, std::size_t slots);
std::size_t line_cache_bytes(const LineCache& cache);

struct Board {
    std::int32_t width = 0;
    std::int32_t height = 0;
    const std::vector<ClueList>* column_clues = nullptr;
    const std::vector<ClueList>* row_clues = nullptr;
    std::vector<LineClue> line_clues;       // per line, prepared once
    std::vector<std::int32_t> clue_starts;  // their starts, line after line
    std::vector<std::uint8_t> clue_broken;  // per line: an entry below 1, which nothing fits
    std::vector<LineEnds> ends;             // per line: its known ends as last read, while still known
    // Long lines keep their windows from one solve to the next (see
    // solve_line_again): per line, where its part of each buffer starts
    // (rows -1: the line is solved afresh each time), and whether they hold
    // its last solve; a cell of the line made unknown again drops them.
    std::vector<KeptAt> kept_at;
    std::vector<std::uint8_t> kept;
    std::vector<std::uint8_t> keep_ready;   // per line: solves so far that could have kept them
    std::vector<std::int32_t> long_unknown_at;   // per line: see worth_keeping
    ClearedWords kept_rows;
    std::vector<std::int32_t> kept_splits;
    std::vector<std::uint8_t> kept_cells;
    std::vector<std::uint8_t> cells;   // unknown, empty or filled
    std::vector<std::uint8_t> by_column;   // the same cells column by column, kept in step with cells
    std::vector<std::uint8_t> guide;   // empty or filled
    bool guide_solves = false;         // the guide satisfies every clue
    std::vector<std::int32_t> differ;  // per line: known cells unlike the guide
    std::int64_t unknown_count = 0;
    std::vector<std::int32_t> trail;   // cells set, in order
    std::vector<std::int32_t> queue;   // ring of line numbers
    std::vector<std::uint8_t> queued;
    std::size_t queue_head = 0;
    std::size_t queue_count = 0;
    std::vector<std::uint8_t> line;
    LineScratch scratch;
    std::vector<Level> levels;
    std::vector<std::int32_t> probe_cells;     // cells one probe fixed
    std::vector<std::uint8_t> probe_values;    // their values, by cell
    std::vector<std::int32_t> probe_common;    // cells both probes fixed alike
    std::vector<std::uint8_t> grid;            // a candidate solution
    std::vector<std::int32_t> differ_scratch;  // one row's worth, for the scans
    std::int64_t steps = 0;
    std::int64_t bound = 0;
    LineWorkers* workers = nullptr;   // none: every line is solved on this thread
    LineCache* line_cache = nullptr;  // where line solves on this thread are remembered, if anywhere
    // The lines solved lately, rows or columns up to the first of the other
    // kind: their steps and the cells they set; and whether the last such
    // run cost enough for each cell it set to be worth sharing out.
    bool run_of_rows = true;
    std::int64_t run_steps = 0;
    std::int64_t run_changes = 0;
    bool costly_lines = false;
};

inline std::int32_t line_count(const Board& board)
{
    return board.height + board.width;
}

inline std::uint8_t opposite(std::uint8_t value)
{
    return value == filled ? empty : filled;
}

template <typename T>
std::size_t bytes_of(const std::vector<T>& buffer)
{
    return buffer.capacity() * sizeof(T);
}

// Bytes of the clue lists of every column and row.
inline std::size_t clue_bytes(const std::vector<ClueList>& column_clues, const std::vector<ClueList>& row_clues)
{
    std::size_t bytes = bytes_of(column_clues) + bytes_of(row_clues);
    for (const std::vector<ClueList>* lines : {&column_clues, &row_clues})
        for (const ClueList& clue : *lines)
            bytes += bytes_of(clue);
    return bytes;
}

// Sets the board up for clues of width x height cells, every cell unknown,
// with picture (row by row, nonzero filled) as its guide when not null, and
// sizes every buffer once.
void prepare_board(Board& board, std::int32_t width, std::int32_t height, const std::vector<ClueList>& column_clues,
                   const std::vector<ClueList>& row_clues, const std::uint8_t* picture, std::int64_t step_bound);

const ClueList& clue_of(const Board& board, std::int32_t line);

// First cell and distance between cells of a line.
void line_shape(const Board& board, std::int32_t line, std::size_t& first, std::size_t& stride,
                std::int32_t& length);

void enqueue(Board& board, std::int32_t line);
void clear_queue(Board& board);

// Sets an unknown cell and queues its row and column. Every change of
// cells goes through set_cell, propagate or undo, which keep by_column in
// step.
void set_cell(Board& board, std::size_t cell, std::uint8_t value);

// Takes back every cell set since the trail had mark entries (and forgets
// the ends read of their lines).
void undo(Board& board, std::size_t mark);

// Makes a known cell that holds the guide's value unknown again, off the
// trail: for trials that reopen part of a solved board; restore_cell puts
// the guide's value back. Both keep the row and column copies in step.
void reopen_cell(Board& board, std::size_t cell);
void restore_cell(Board& board, std::size_t cell);

// Solves queued lines until none is left. Stops early at a contradiction, or
// when the bound is spent while some cell is still unknown (a full grid is
// always checked to the end: that costs one pass over the queued lines).
// With workers, a large batch of lines (rows only or columns only, which
// read and change none of each other's cells) is solved side by side and
// taken in line after line: the cells, the trail, the queue and the steps
// come out exactly as on one thread. Only batches of lines that cost many
// steps for each cell they set go to the workers, the others would gain
// nothing.
Flow propagate(Board& board);

// Whether the known cells completed with the guide's values satisfy every
// line: returns -1 if they do, otherwise an unknown cell of the first line
// they break, to branch on.
std::int64_t unsatisfied_cell(Board& board);

// Whether a grid of 0/1 cells (row by row, nonzero filled) has exactly
// these clues.
bool grid_fits_clues(std::int32_t width, std::int32_t height, const std::vector<ClueList>& column_clues,
                     const std::vector<ClueList>& row_clues, const std::uint8_t* grid);

// The known cells completed with the guide, as 0/1 cells.
void complete_with_guide(const Board& board, std::vector<std::uint8_t>& grid);

// The guide as 0/1 cells.
void fill_guide_as_cells(const Board& board, std::vector<std::uint8_t>& grid);

// The first unknown cell in reading order, or the cell count.
std::size_t first_unknown(const Board& board);

// Bytes of every buffer the board holds, at their largest.
std::size_t board_bytes(const Board& board);

// What line logic leaves on a board once its queue is empty: the cells,
// the trail and the steps, and what each line kept of its solves (its known
// ends and windows). Saved from one board and taken in by another prepared
// for the same clues and guide, it makes the second go on exactly as the
// first would: the search for givens starts from the fixed point the check
// reached, not working it out again.
struct LineState {
    bool saved = false;
    std::vector<std::uint8_t> cells;
    std::vector<std::uint8_t> by_column;
    std::vector<std::int32_t> trail;
    std::vector<std::int32_t> differ;
    std::vector<LineEnds> ends;
    std::vector<std::uint8_t> kept;
    std::vector<std::uint8_t> keep_ready;
    std::vector<std::int32_t> long_unknown_at;
    ClearedWords kept_rows;   // the kept lines' windows only, the rest clear
    std::vector<std::int32_t> kept_splits;
    std::vector<std::uint8_t> kept_cells;
    std::int64_t unknown_count = 0;
    std::int64_t steps = 0;   // from line logic's start
    bool run_of_rows = true;
    std::int64_t run_steps = 0;
    std::int64_t run_changes = 0;
    bool costly_lines = false;
};

// Saves board's state; steps counts the board's steps from since. The
// board's queue must be empty and no search level open.
void save_line_state(const Board& board, std::int64_t since, LineState& state);

// Puts a saved state on board, prepared (prepare_board) for the clues and
// guide it was saved with, and spends it: state is left empty.
void take_line_state(LineState& state, Board& board);

std::size_t line_state_bytes(const LineState& state);

} // namespace solve

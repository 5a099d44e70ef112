// The board and line logic to its fixed point.
//
// Lines are rows 0..height-1 followed by columns; a queue holds the lines
// whose cells changed since they were last solved, so the fixed point costs
// one solve per line and change rather than whole passes. Every change is
// recorded on a trail, so a trial is taken back by undoing the trail to a
// mark, without copying the grid.
#include "solve/board.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cassert>
#include <cstring>
#include <new>

#include "solve/cell_bits.h"

namespace solve {

namespace {

// Lines from this long keep their windows between solves: shorter ones
// cost little to solve afresh, and so the small puzzles are solved and
// counted as before.
constexpr std::int32_t least_kept_length = 256;

// The kept windows of all lines take at most this many words (32 MB); the
// lines past that are solved afresh each time.
constexpr std::int64_t most_kept_words = std::int64_t(1) << 22;

// A line solved this many times while it could keep its windows starts
// keeping them at the next solve.
constexpr std::uint8_t solves_before_keeping = 2;

void prepare_kept_windows(Board& board)
{
    const std::size_t lines = std::size_t(line_count(board));
    board.kept_at.assign(lines, KeptAt{});
    board.kept.assign(lines, 0);
    board.keep_ready.assign(lines, 0);
    board.long_unknown_at.assign(lines, -1);
    std::int64_t rows = 0;
    std::int64_t splits = 0;
    std::int64_t cells = 0;
    for (std::int32_t line = 0; line < std::int32_t(lines); ++line) {
        const std::int32_t length = line < board.height ? board.width : board.height;
        const LineClue& clue = board.line_clues[std::size_t(line)];
        if (length < least_kept_length || board.clue_broken[std::size_t(line)])
            continue;
        const std::int64_t words = std::int64_t(line_memory_words(clue, length));
        // Windows of one word are cheap to work out afresh with a byte
        // per split; a line gains from keeping wider ones.
        if (words <= clue.count + 1 || rows + words > most_kept_words)
            continue;
        board.kept_at[std::size_t(line)] = KeptAt{rows, splits, cells};
        rows += words;
        splits += 2 * std::int64_t(clue.count + 1);
        cells += length;
    }
    board.kept_rows.assign_cleared(std::size_t(rows));
    board.kept_splits.assign(std::size_t(splits), 0);
    board.kept_cells.assign(std::size_t(cells), unknown);
}

// Drops what a line kept of its last solve.
void forget_kept(Board& board, std::size_t line)
{
    board.kept[line] = 0;
}

} // namespace

void ClearedWords::assign_cleared(std::size_t count)
{
    if (count == size)
        return;   // a kept window is always written before it is read
    std::free(words);
    words = nullptr;
    size = 0;
    if (count == 0)
        return;
    words = static_cast<std::uint64_t*>(std::calloc(count, sizeof(std::uint64_t)));
    if (words == nullptr)
        throw std::bad_alloc();
    size = count;
}

ClearedWords& ClearedWords::operator=(const ClearedWords& other)
{
    if (this != &other) {
        assign_cleared(other.size);
        if (size != 0)
            std::memcpy(words, other.words, size * sizeof(std::uint64_t));
    }
    return *this;
}

void prepare_board(Board& board, std::int32_t width, std::int32_t height, const std::vector<ClueList>& column_clues,
                   const std::vector<ClueList>& row_clues, const std::uint8_t* picture, std::int64_t step_bound)
{
    assert(width >= 0 && height >= 0);
    assert(column_clues.size() == std::size_t(width) && row_clues.size() == std::size_t(height));
    board.width = width;
    board.height = height;
    board.column_clues = &column_clues;
    board.row_clues = &row_clues;
    board.bound = step_bound;
    const std::size_t cell_total = std::size_t(width) * std::size_t(height);
    const std::size_t lines = std::size_t(width) + std::size_t(height);
    board.cells.assign(cell_total, unknown);
    board.by_column.assign(cell_total, unknown);
    board.guide.assign(cell_total, empty);
    if (picture != nullptr) {
        for (std::size_t cell = 0; cell < cell_total; ++cell)
            board.guide[cell] = picture[cell] != 0 ? filled : empty;
        board.guide_solves = true;
    }
    board.line_clues.assign(lines, LineClue{});
    board.clue_broken.assign(lines, 0);
    std::size_t start_count = lines;
    for (const std::vector<ClueList>* clues : {&row_clues, &column_clues})
        for (const ClueList& clue : *clues)
            start_count += clue.size();
    board.clue_starts.assign(start_count, 0);
    std::size_t next_start = 0;
    for (std::int32_t line = 0; line < std::int32_t(lines); ++line) {
        const ClueList& clue = clue_of(board, line);
        board.clue_broken[std::size_t(line)] =
            !prepare_line_clue(clue.data(), static_cast<std::int32_t>(clue.size()), board.clue_starts.data() + next_start,
                               board.line_clues[std::size_t(line)]);
        next_start += clue.size() + 1;
    }
    board.ends.assign(lines, LineEnds{});
    prepare_kept_windows(board);
    board.differ.assign(lines, 0);
    board.differ_scratch.assign(std::size_t(std::max(width, height)) + 1, 0);
    board.unknown_count = static_cast<std::int64_t>(cell_total);
    // A board prepared again starts afresh: nothing left of what it held.
    board.trail.clear();
    board.levels.clear();
    board.probe_cells.clear();
    board.probe_common.clear();
    board.trail.reserve(cell_total);
    board.levels.reserve(cell_total);
    board.probe_cells.reserve(cell_total);
    board.probe_values.assign(cell_total, unknown);
    board.probe_common.reserve(cell_total);
    board.queue.assign(lines + 1, 0);
    board.queued.assign(lines, 0);
    board.queue_head = 0;
    board.queue_count = 0;
    board.run_of_rows = true;
    board.run_steps = 0;
    board.run_changes = 0;
    board.costly_lines = false;
    board.line.assign(std::size_t(std::max(width, height)) + 1, unknown);
    reserve_line_scratch(board.scratch, std::max(width, height));
    std::vector<std::uint8_t>& grid = board.grid;
    grid.reserve(cell_total);
    board.grid.reserve(cell_total);
}

const ClueList& clue_of(const Board& board, std::int32_t line)
{
    return line < board.height ? (*board.row_clues)[std::size_t(line)]
                               : (*board.column_clues)[std::size_t(line - board.height)];
}

// First cell and distance between cells of a line.
void line_shape(const Board& board, std::int32_t line, std::size_t& first, std::size_t& stride,
                std::int32_t& length)
{
    if (line < board.height) {
        first = std::size_t(line) * std::size_t(board.width);
        stride = 1;
        length = board.width;
    } else {
        first = std::size_t(line - board.height);
        stride = std::size_t(board.width);
        length = board.height;
    }
}

void enqueue(Board& board, std::int32_t line)
{
    if (board.queued[std::size_t(line)])
        return;
    board.queued[std::size_t(line)] = 1;
    board.queue[(board.queue_head + board.queue_count) % board.queue.size()] = line;
    ++board.queue_count;
}

void clear_queue(Board& board)
{
    for (; board.queue_count != 0; --board.queue_count) {
        board.queued[std::size_t(board.queue[board.queue_head])] = 0;
        board.queue_head = (board.queue_head + 1) % board.queue.size();
    }
}

namespace {

// Sets an unknown cell, in row row and column line column (numbered after
// the rows), and queues both lines except solved_line, which the line solver
// has just brought to its own fixed point.
void set_cell_at(Board& board, std::size_t cell, std::uint8_t value, std::int32_t row, std::int32_t column,
                 std::int32_t solved_line)
{
    assert(board.cells[cell] == unknown && value != unknown);
    board.cells[cell] = value;
    board.by_column[std::size_t(column - board.height) * std::size_t(board.height) + std::size_t(row)] = value;
    board.trail.push_back(static_cast<std::int32_t>(cell));
    --board.unknown_count;
    if (value != board.guide[cell]) {
        ++board.differ[std::size_t(row)];
        ++board.differ[std::size_t(column)];
    }
    if (row != solved_line)
        enqueue(board, row);
    if (column != solved_line)
        enqueue(board, column);
}

} // namespace

void set_cell(Board& board, std::size_t cell, std::uint8_t value)
{
    set_cell_at(board, cell, value, static_cast<std::int32_t>(cell / std::size_t(board.width)),
                static_cast<std::int32_t>(cell % std::size_t(board.width)) + board.height, -1);
}

void undo(Board& board, std::size_t mark)
{
    while (board.trail.size() > mark) {
        const std::size_t cell = std::size_t(board.trail.back());
        board.trail.pop_back();
        const std::size_t row = cell / std::size_t(board.width);
        const std::size_t column = cell % std::size_t(board.width);
        if (board.cells[cell] != board.guide[cell]) {
            --board.differ[row];
            --board.differ[column + std::size_t(board.height)];
        }
        board.cells[cell] = unknown;
        board.by_column[column * std::size_t(board.height) + row] = unknown;
        ++board.unknown_count;
        board.ends[row] = LineEnds{};
        board.ends[column + std::size_t(board.height)] = LineEnds{};
        forget_kept(board, row);
        forget_kept(board, column + std::size_t(board.height));
    }
}

void reopen_cell(Board& board, std::size_t cell)
{
    assert(board.cells[cell] == board.guide[cell]);
    const std::size_t row = cell / std::size_t(board.width);
    const std::size_t column = cell % std::size_t(board.width);
    board.ends[row] = LineEnds{};
    board.ends[column + std::size_t(board.height)] = LineEnds{};
    forget_kept(board, row);
    forget_kept(board, column + std::size_t(board.height));
    board.cells[cell] = unknown;
    board.by_column[column * std::size_t(board.height) + row] = unknown;
    ++board.unknown_count;
}

void restore_cell(Board& board, std::size_t cell)
{
    assert(board.cells[cell] == unknown);
    const std::size_t row = cell / std::size_t(board.width);
    const std::size_t column = cell % std::size_t(board.width);
    board.cells[cell] = board.guide[cell];
    board.by_column[column * std::size_t(board.height) + row] = board.guide[cell];
    --board.unknown_count;
}

namespace {

// The stretch of a line a solve reads: the cells between the known ends
// last read (a solve reads no other, and changes none), and where the
// line's cells are kept, a column in the column-major copy so that it is
// one stretch of bytes as a row is.
struct Stretch {
    std::size_t first = 0;
    std::size_t stride = 0;
    std::int32_t length = 0;
    std::int32_t low = 0;
    std::int32_t high = 0;
    const std::uint8_t* from = nullptr;
};

Stretch stretch_of(const Board& board, std::int32_t line)
{
    Stretch stretch;
    line_shape(board, line, stretch.first, stretch.stride, stretch.length);
    const LineEnds& ends = board.ends[std::size_t(line)];
    stretch.low = ends.right >= 0 ? ends.left : 0;
    stretch.high = ends.right >= 0 ? ends.right : stretch.length;
    stretch.from = stretch.stride == 1 ? board.cells.data() + stretch.first
                                       : board.by_column.data() + stretch.first * std::size_t(board.height);
    return stretch;
}

// A column still counts one step a cell for reading it and one for writing
// it back (the grid takes its changes a cache line a cell), as before the
// copy, so that the work bound means what it did.
std::int64_t copy_steps(const Stretch& stretch)
{
    return stretch.stride != 1 ? 2 * std::int64_t(stretch.high - stretch.low) : 0;
}

// Sets the cells a solve of line fixed: cells holds the line as solved,
// compared with the stretch it was copied from, which still holds the line
// as read (a cell changed here is behind the comparison).
void take_in(Board& board, std::int32_t line, const Stretch& stretch, const std::uint8_t* cells)
{
    const bool is_row = line < board.height;
    for_each_change(stretch.from, cells, stretch.low, stretch.high, [&](std::int32_t i) {
        const std::size_t cell = stretch.first + std::size_t(i) * stretch.stride;
        set_cell_at(board, cell, cells[i], is_row ? line : i, is_row ? board.height + i : line, line);
    });
}

// Solves a queued line in cells, which hold its stretch between the ends
// last read: from its kept windows when it has them or starts keeping them
// now; the whole line is then read (its ends are put back in cells and no
// longer read apart), so that no known part of it is taken off.
bool solve_queued_line(Board& board, std::int32_t line, std::uint8_t* cells, std::int32_t length,
                       LineScratch& scratch, std::int64_t& steps, LineEnds* ends)
{
    if (board.clue_broken[std::size_t(line)])
        return false;
    const KeptAt& at = board.kept_at[std::size_t(line)];
    const LineClue& clue = board.line_clues[std::size_t(line)];
    const std::int32_t low = ends->right >= 0 ? ends->left : 0;
    const std::int32_t high = ends->right >= 0 ? ends->right : length;
    // A line starts keeping its windows once the part between its known
    // ends has been long, mostly open and free of long unknown stretches
    // for a few solves: nearer its end the known ends leave solve_line
    // little to do, and a line that gets there late is seldom solved again.
    if (at.rows < 0)
        return solve_line(clue, cells, length, scratch, steps, ends);
    if (!board.kept[std::size_t(line)]) {
        std::uint8_t& ready = board.keep_ready[std::size_t(line)];
        if (high - low < least_kept_length ||
            !worth_keeping(cells, low, high, board.long_unknown_at[std::size_t(line)]))
            return solve_line(clue, cells, length, scratch, steps, ends);
        if (ready < solves_before_keeping) {
            ++ready;
            return solve_line(clue, cells, length, scratch, steps, ends);
        }
    }
    if (ends->right >= 0) {
        std::size_t first = 0;
        std::size_t stride = 0;
        std::int32_t line_length = 0;
        line_shape(board, line, first, stride, line_length);
        for (std::int32_t i = 0; i < length; ++i)
            if (i < low || i >= high)
                cells[i] = board.cells[first + std::size_t(i) * stride];
        steps += length - (high - low);
        *ends = LineEnds{};
    }
    LineMemory memory{board.kept_rows.data() + at.rows, board.kept_splits.data() + at.splits,
                      board.kept_cells.data() + at.cells, board.kept[std::size_t(line)] != 0};
    const bool solved = solve_line_again(clue, cells, length, memory, scratch, steps);
    board.kept[std::size_t(line)] = memory.kept;
    return solved;
}

// A batch is worth sharing out from this many cells to solve on: at
// 999 x 999 about 20 lines, far more than any line of the published sizes.
constexpr std::int64_t least_batch_cells = 16'384;

// ... and when the lines solved lately took this many steps for each cell
// they set: below that, as for lines with no known cell, taking their cells
// in costs about as much as solving them, and the threads would only add
// their rounds.
constexpr std::int64_t least_steps_per_change = 32;

// Counts a line solve, of steps, that set changes cells, into the board's
// run of lines.
void note_solve(Board& board, std::int32_t line, std::int64_t steps, std::int64_t changes)
{
    const bool row = line < board.height;
    if (row != board.run_of_rows) {
        board.costly_lines = board.run_steps >= least_steps_per_change * board.run_changes;
        board.run_of_rows = row;
        board.run_steps = 0;
        board.run_changes = 0;
    }
    board.run_steps += steps;
    board.run_changes += changes;
}

// The lines at the head of the queue that one batch takes: those of the
// head's orientation, up to the first of the other, and the cells their
// solves read.
std::int32_t batch_at_head(const Board& board, std::int64_t& cells)
{
    const bool rows = board.queue[board.queue_head] < board.height;
    std::int32_t count = 0;
    cells = 0;
    for (std::size_t at = board.queue_head; std::size_t(count) < board.queue_count; at = (at + 1) % board.queue.size()) {
        const std::int32_t line = board.queue[at];
        if ((line < board.height) != rows)
            break;
        const LineEnds& ends = board.ends[std::size_t(line)];
        cells += ends.right >= 0 ? ends.right - ends.left : (rows ? board.width : board.height);
        ++count;
    }
    return count;
}

// Starts the workers the first time a board needs them; false when it
// runs on its own thread only.
bool ready_workers(Board& board)
{
    LineWorkers& workers = *board.workers;
    const std::int32_t longest = std::max(board.width, board.height);
    if (!workers.started) {
        workers.started = true;
        if (workers.most < 2)
            return false;
        try {
            workers.scratch.resize(std::size_t(workers.most - 1));
        } catch (const std::bad_alloc&) {
            workers.most = 1;
            return false;
        }
        workers.pool = workers::start(workers.most);
        workers.most = workers::size(workers.pool);
    }
    // The changes' list holds positions in 16 bits.
    if (workers.most < 2 || longest > 32'000)
        return false;
    if (workers.max_length < longest) {
        // Every line of one orientation fits in one batch.
        try {
            for (LineScratch& scratch : workers.scratch)
                reserve_line_scratch(scratch, longest);
            workers.cells.assign(std::size_t(workers.most) * std::size_t(longest), unknown);
            workers.changed.assign(std::size_t(longest) * std::size_t(longest), 0);
            workers.lines.assign(std::size_t(longest), BatchLine{});
        } catch (const std::bad_alloc&) {
            return false;
        }
        workers.max_length = longest;
    }
    return true;
}

struct BatchJob {
    Board* board;
    std::int32_t count;
    std::atomic<std::int32_t> next{0};
};

// One thread's share of a batch: the lines not yet taken, one at a time,
// each solved in the thread's own buffer and compared there with the board.
void solve_batch_lines(void* context, std::int32_t index)
{
    BatchJob& job = *static_cast<BatchJob*>(context);
    const Board& board = *job.board;
    LineWorkers& workers = *board.workers;
    LineScratch& scratch = index == 0 ? job.board->scratch : workers.scratch[std::size_t(index - 1)];
    std::uint8_t* const cells = workers.cells.data() + std::size_t(index) * std::size_t(workers.max_length);
    for (;;) {
        const std::int32_t i = job.next.fetch_add(1, std::memory_order_relaxed);
        if (i >= job.count)
            return;
        BatchLine& solve = workers.lines[std::size_t(i)];
        const Stretch stretch = stretch_of(board, solve.line);
        std::copy(stretch.from + stretch.low, stretch.from + stretch.high, cells + stretch.low);
        solve.low = stretch.low;
        solve.high = stretch.high;
        solve.ends = board.ends[std::size_t(solve.line)];
        solve.steps = 0;
        solve.changes = 0;
        solve.solved = solve_queued_line(*job.board, solve.line, cells, stretch.length, scratch, solve.steps, &solve.ends);
        if (!solve.solved)
            continue;
        std::uint16_t* const changed = workers.changed.data() + std::size_t(i) * std::size_t(workers.max_length);
        for_each_change(stretch.from, cells, stretch.low, stretch.high, [&](std::int32_t at) {
            changed[solve.changes++] = std::uint16_t(2 * at + (cells[at] == filled));
        });
    }
}

// A hash of what a line solve reads: the line, its known ends, its cells
// between them.
std::uint64_t solve_hash(std::int32_t line, const LineEnds& ends, const std::uint8_t* cells, std::size_t count)
{
    auto mix = [](std::uint64_t hash, std::uint64_t value) {
        hash = (hash ^ value) * 0x9E3779B97F4A7C15ull;
        return hash ^ (hash >> 29);
    };
    std::uint64_t hash = mix(std::uint64_t(std::uint32_t(line)) << 32 | std::uint32_t(ends.left),
                             std::uint64_t(std::uint32_t(ends.right)) << 32 | std::uint32_t(ends.left_runs));
    hash = mix(hash, std::uint64_t(std::uint32_t(ends.right_runs)) << 32 | count);
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, cells + i, 8);
        hash = mix(hash, word);
    }
    if (i < count) {
        std::uint64_t word = 0;
        std::memcpy(&word, cells + i, count - i);
        hash = mix(hash, word);
    }
    return hash;
}

bool same_ends(const LineEnds& a, const LineEnds& b)
{
    return a.left == b.left && a.left_runs == b.left_runs && a.right == b.right && a.right_runs == b.right_runs;
}

// solve_queued_line for a line that keeps no windows, through the board's
// cache: a solve that read the same is taken from there, cells, ends and
// steps; another is solved and remembered when it finds an arrangement.
bool solve_remembered(Board& board, std::int32_t line, const Stretch& stretch, std::uint8_t* cells)
{
    LineCache& cache = *board.line_cache;
    LineEnds& ends = board.ends[std::size_t(line)];
    const auto count = std::size_t(stretch.high - stretch.low);
    std::uint8_t* const read = cells + stretch.low;
    const std::uint64_t hash = solve_hash(line, ends, read, count);
    const std::size_t index = std::size_t(hash) & (cache.slots.size() - 1);
    LineCacheSlot& slot = cache.slots[index];
    std::uint8_t* const before = cache.cells.get() + index * 2 * std::size_t(cache.most_cells);
    std::uint8_t* const after = before + cache.most_cells;
    if (slot.hash == hash && slot.line == line && slot.count == std::int32_t(count) &&
        same_ends(slot.ends_before, ends) && std::memcmp(before, read, count) == 0) {
        std::memcpy(read, after, count);
        ends = slot.ends_after;
        board.steps += slot.steps;
        ++cache.found;
        return true;
    }
    const LineEnds ends_before = ends;
    const std::int64_t steps = board.steps;
    std::memcpy(before, read, count);
    const bool solved = solve_queued_line(board, line, cells, stretch.length, board.scratch, board.steps, &ends);
    slot.line = -1;
    if (solved) {
        slot = LineCacheSlot{hash, line, std::int32_t(count), ends_before, ends, board.steps - steps};
        std::memcpy(after, read, count);
    }
    return solved;
}

} // namespace

std::size_t line_cache_slots(std::size_t cells)
{
    return std::clamp(std::bit_ceil(2 * std::max<std::size_t>(cells, 1)), std::size_t(1024), std::size_t(16384));
}

void prepare_line_cache(LineCache& cache, std::int32_t most_cells, std::size_t slots)
{
    assert(most_cells > 0 && std::has_single_bit(slots));
    cache.most_cells = most_cells;
    cache.slots.assign(slots, LineCacheSlot{});
    // Only a slot's line says whether it holds anything.
    cache.cells = std::make_unique_for_overwrite<std::uint8_t[]>(slots * 2 * std::size_t(most_cells));
}

std::size_t line_cache_bytes(const LineCache& cache)
{
    return bytes_of(cache.slots) + (cache.cells ? cache.slots.size() * 2 * std::size_t(cache.most_cells) : 0);
}

Flow propagate(Board& board)
{
    while (board.queue_count != 0) {
        if (board.steps > board.bound && board.unknown_count != 0) {
            clear_queue(board);
            return Flow::out_of_steps;
        }
        std::int64_t batch_cells = 0;
        std::int32_t batch = 0;
        if (board.workers != nullptr && board.workers->most > 1 && board.costly_lines &&
            std::int64_t(board.queue_count) * std::max(board.width, board.height) >= least_batch_cells) {
            batch = batch_at_head(board, batch_cells);
            if (batch_cells < least_batch_cells || batch < 2 || !ready_workers(board))
                batch = 0;
        }
        if (batch > 0) {
            // The batch's lines solved side by side, then taken in as the
            // loop below takes one line, with the same checks between them.
            LineWorkers& workers = *board.workers;
            for (std::int32_t i = 0; i < batch; ++i)
                workers.lines[std::size_t(i)].line = board.queue[(board.queue_head + std::size_t(i)) % board.queue.size()];
            BatchJob job{&board, batch};
            workers::run(workers.pool, solve_batch_lines, &job);
            for (std::int32_t i = 0; i < batch; ++i) {
                if (i > 0 && board.steps > board.bound && board.unknown_count != 0) {
                    clear_queue(board);
                    return Flow::out_of_steps;
                }
                const BatchLine& solve = workers.lines[std::size_t(i)];
                assert(board.queue[board.queue_head] == solve.line);
                board.queue_head = (board.queue_head + 1) % board.queue.size();
                --board.queue_count;
                board.queued[std::size_t(solve.line)] = 0;
                const Stretch stretch = stretch_of(board, solve.line);
                assert(stretch.low == solve.low && stretch.high == solve.high);
                board.steps += copy_steps(stretch) + solve.steps;
                board.ends[std::size_t(solve.line)] = solve.ends;
                if (!solve.solved) {
                    clear_queue(board);
                    return Flow::contradiction;
                }
                // The cells it set, as take_in would set them.
                const std::uint16_t* const changed =
                    workers.changed.data() + std::size_t(i) * std::size_t(workers.max_length);
                const bool is_row = solve.line < board.height;
                for (std::int32_t c = 0; c < solve.changes; ++c) {
                    const std::int32_t at = changed[c] / 2;
                    const std::size_t cell = stretch.first + std::size_t(at) * stretch.stride;
                    set_cell_at(board, cell, changed[c] % 2 != 0 ? filled : empty, is_row ? solve.line : at,
                                is_row ? board.height + at : solve.line, solve.line);
                }
                note_solve(board, solve.line, solve.steps, solve.changes);
            }
            continue;
        }

        const std::int32_t line = board.queue[board.queue_head];
        board.queue_head = (board.queue_head + 1) % board.queue.size();
        --board.queue_count;
        board.queued[std::size_t(line)] = 0;

        const Stretch stretch = stretch_of(board, line);
        std::uint8_t* const cells = board.line.data();
        std::copy(stretch.from + stretch.low, stretch.from + stretch.high, cells + stretch.low);
        board.steps += copy_steps(stretch);
        const std::int64_t before = board.steps;
        const bool remembered = board.line_cache != nullptr && stretch.length <= board.line_cache->most_cells &&
                                board.kept_at[std::size_t(line)].rows < 0;
        const bool solved =
            remembered ? solve_remembered(board, line, stretch, cells)
                       : solve_queued_line(board, line, cells, stretch.length, board.scratch, board.steps,
                                           &board.ends[std::size_t(line)]);
        if (!solved) {
            clear_queue(board);
            return Flow::contradiction;
        }
        const std::size_t mark = board.trail.size();
        take_in(board, line, stretch, cells);
        note_solve(board, line, board.steps - before, std::int64_t(board.trail.size() - mark));
    }
    return Flow::ok;
}

std::int32_t line_worker_count()
{
    return std::min(workers::hardware_threads(), 8);
}

namespace {

// Calls each(field of Board, field of LineState), as pointers to members,
// for every field a saved state holds just as the board does: saving
// copies them, taking them in swaps them, and their bytes are counted.
template <typename Each>
void for_each_line_field(Each each)
{
    each(&Board::cells, &LineState::cells);
    each(&Board::by_column, &LineState::by_column);
    each(&Board::differ, &LineState::differ);
    each(&Board::ends, &LineState::ends);
    each(&Board::kept, &LineState::kept);
    each(&Board::keep_ready, &LineState::keep_ready);
    each(&Board::long_unknown_at, &LineState::long_unknown_at);
    each(&Board::kept_splits, &LineState::kept_splits);
    each(&Board::kept_cells, &LineState::kept_cells);
    each(&Board::unknown_count, &LineState::unknown_count);
    each(&Board::run_of_rows, &LineState::run_of_rows);
    each(&Board::run_steps, &LineState::run_steps);
    each(&Board::run_changes, &LineState::run_changes);
    each(&Board::costly_lines, &LineState::costly_lines);
}

} // namespace

void save_line_state(const Board& board, std::int64_t since, LineState& state)
{
    assert(board.queue_count == 0 && board.levels.empty());
    for_each_line_field([&](auto from, auto to) { state.*to = board.*from; });
    state.trail = board.trail;
    // Only the windows of lines that keep them are read again; the rest of
    // the buffer stays clear and costs no memory until written.
    state.kept_rows.assign_cleared(board.kept_rows.size);
    for (std::size_t line = 0; line < board.kept.size(); ++line) {
        if (!board.kept[line])
            continue;
        const std::int32_t length = std::int32_t(line) < board.height ? board.width : board.height;
        const std::size_t words = line_memory_words(board.line_clues[line], length);
        const std::int64_t at = board.kept_at[line].rows;
        std::copy(board.kept_rows.words + at, board.kept_rows.words + at + std::int64_t(words), state.kept_rows.words + at);
    }
    state.steps = board.steps - since;
    state.saved = true;
}

void take_line_state(LineState& state, Board& board)
{
    assert(state.saved && state.cells.size() == board.cells.size() && state.ends.size() == board.ends.size() &&
           state.kept_rows.size == board.kept_rows.size && state.kept_splits.size() == board.kept_splits.size());
    for_each_line_field([&](auto to, auto from) { std::swap(board.*to, state.*from); });
    // The trail keeps the room prepare_board set aside for every cell.
    board.trail.assign(state.trail.begin(), state.trail.end());
    std::swap(board.kept_rows.words, state.kept_rows.words);
    std::swap(board.kept_rows.size, state.kept_rows.size);
    board.steps = state.steps;
    state = LineState{};
}

std::size_t line_state_bytes(const LineState& state)
{
    std::size_t bytes = bytes_of(state.trail) + state.kept_rows.size * sizeof(std::uint64_t);
    for_each_line_field([&](auto, auto field) {
        if constexpr (requires { (state.*field).capacity(); })
            bytes += bytes_of(state.*field);
    });
    return bytes;
}

std::size_t line_workers_bytes(const LineWorkers& workers)
{
    std::size_t bytes =
        bytes_of(workers.scratch) + bytes_of(workers.cells) + bytes_of(workers.changed) + bytes_of(workers.lines);
    for (const LineScratch& scratch : workers.scratch)
        bytes += line_scratch_bytes(scratch);
    return bytes;
}

// Whether a grid of 0/1 cells has exactly these clues.
bool grid_fits_clues(std::int32_t width, std::int32_t height, const std::vector<ClueList>& column_clues,
                     const std::vector<ClueList>& row_clues, const std::uint8_t* grid)
{
    auto fits = [&](const ClueList& clue, std::size_t first, std::size_t stride, std::int32_t length) {
        std::size_t next = 0;
        std::int32_t run = 0;
        for (std::int32_t i = 0; i <= length; ++i) {
            if (i < length && grid[first + std::size_t(i) * stride] != 0) {
                ++run;
            } else if (run != 0) {
                if (next == clue.size() || clue[next] != run)
                    return false;
                ++next;
                run = 0;
            }
        }
        return next == clue.size();
    };
    for (std::int32_t y = 0; y < height; ++y)
        if (!fits(row_clues[std::size_t(y)], std::size_t(y) * std::size_t(width), 1, width))
            return false;
    for (std::int32_t x = 0; x < width; ++x)
        if (!fits(column_clues[std::size_t(x)], std::size_t(x), std::size_t(width), height))
            return false;
    return true;
}

std::int64_t unsatisfied_cell(Board& board)
{
    board.steps += line_count(board);
    std::int32_t chosen = -1;
    for (std::int32_t line = 0; line < line_count(board); ++line) {
        if (board.guide_solves && board.differ[std::size_t(line)] == 0)
            continue;
        std::size_t first = 0;
        std::size_t stride = 0;
        std::int32_t length = 0;
        line_shape(board, line, first, stride, length);
        board.steps += length;
        const ClueList& clue = clue_of(board, line);
        std::size_t next = 0;
        std::int32_t run = 0;
        bool broken = false;
        for (std::int32_t i = 0; i <= length; ++i) {
            std::uint8_t value = empty;
            if (i < length) {
                const std::size_t cell = first + std::size_t(i) * stride;
                value = board.cells[cell];
                if (value == unknown)
                    value = board.guide[cell];
            }
            if (value == filled) {
                ++run;
            } else if (run != 0) {
                broken = broken || next == clue.size() || clue[next] != run;
                ++next;
                run = 0;
            }
        }
        broken = broken || next != clue.size();
        if (!broken)
            continue;
        chosen = line;
        break;
    }
    if (chosen < 0)
        return -1;
    const std::int32_t line = chosen;
    std::size_t first = 0;
    std::size_t stride = 0;
    std::int32_t length = 0;
    line_shape(board, line, first, stride, length);
    // Branch on the unknown cell nearest to a cell that differs from the
    // guide: a second solution usually differs in a small patch.
    std::int32_t last_differ = -1;
    std::int32_t best = -1;
    std::int32_t best_distance = 0;
    std::int32_t free_cell = -1;
    for (std::int32_t i = 0; i < length; ++i) {
        const std::size_t cell = first + std::size_t(i) * stride;
        if (board.cells[cell] == unknown) {
            if (free_cell < 0)
                free_cell = i;
            if (last_differ >= 0 && (best < 0 || i - last_differ < best_distance)) {
                best = i;
                best_distance = i - last_differ;
            }
        } else if (board.cells[cell] != board.guide[cell]) {
            last_differ = i;
        }
    }
    std::int32_t next_differ = -1;
    for (std::int32_t i = length - 1; i >= 0; --i) {
        const std::size_t cell = first + std::size_t(i) * stride;
        if (board.cells[cell] == unknown) {
            if (next_differ >= 0 &&
                (best < 0 || next_differ - i < best_distance || (next_differ - i == best_distance && i < best))) {
                best = i;
                best_distance = next_differ - i;
            }
        } else if (board.cells[cell] != board.guide[cell]) {
            next_differ = i;
        }
    }
    board.steps += 2 * std::int64_t(length);
    // A fully known line always fits its clue after propagation, so a broken
    // line has an unknown cell.
    assert(free_cell >= 0);
    if (best < 0)
        best = free_cell;
    return static_cast<std::int64_t>(first + std::size_t(best) * stride);
}

void complete_with_guide(const Board& board, std::vector<std::uint8_t>& grid)
{
    grid.resize(board.cells.size());
    for (std::size_t cell = 0; cell < board.cells.size(); ++cell) {
        const std::uint8_t value = board.cells[cell] != unknown ? board.cells[cell] : board.guide[cell];
        grid[cell] = value == filled;
    }
}

void fill_guide_as_cells(const Board& board, std::vector<std::uint8_t>& grid)
{
    grid.resize(board.guide.size());
    for (std::size_t cell = 0; cell < grid.size(); ++cell)
        grid[cell] = board.guide[cell] == filled;
}

std::size_t first_unknown(const Board& board)
{
    std::size_t cell = 0;
    while (cell < board.cells.size() && board.cells[cell] != unknown)
        ++cell;
    return cell;
}

std::size_t board_bytes(const Board& board)
{
    return bytes_of(board.cells) + bytes_of(board.by_column) + bytes_of(board.guide) + bytes_of(board.differ) + bytes_of(board.differ_scratch) + bytes_of(board.trail) +
           bytes_of(board.queue) + bytes_of(board.queued) + bytes_of(board.line) + bytes_of(board.levels) +
           bytes_of(board.probe_cells) + bytes_of(board.probe_values) + bytes_of(board.probe_common) +
           bytes_of(board.grid) + bytes_of(board.line_clues) +
           bytes_of(board.clue_starts) + bytes_of(board.clue_broken) + bytes_of(board.ends) + line_scratch_bytes(board.scratch) +
           bytes_of(board.kept_at) + bytes_of(board.kept) + bytes_of(board.keep_ready) + bytes_of(board.long_unknown_at) + sizeof(std::uint64_t) * board.kept_rows.size +
           bytes_of(board.kept_splits) +
           bytes_of(board.kept_cells);
}

} // namespace solve

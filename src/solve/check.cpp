// The puzzle check: line logic to its fixed point, then a search guided by a
// known solution (the picture) that either finds a second solution or proves
// every undecided cell.
//
// Lines are rows 0..height-1 followed by columns; a queue holds the lines
// whose cells changed since they were last solved, so the fixed point costs
// one solve per line and change rather than whole passes. Every change is
// recorded on a trail, so a trial is taken back by undoing the trail to a
// mark, without copying the grid.
//
// The search works with a guide grid that satisfies every clue (the
// picture). A cell is probed by setting it opposite to the guide and
// propagating: a contradiction proves the cell equals the guide in every
// solution. Otherwise the known cells completed with the guide's values are
// tried as a whole grid; since the guide satisfies every line, only lines
// that hold a cell differing from the guide need checking, so a local swap
// (two diagonal pixels that can trade places) is found in a few steps. When
// probing proves nothing more, the first undecided cell gets a full search
// with undo: the opposite value, then within that branch the guide's values
// first, branching on a cell of a line the guide's completion breaks. An
// exhausted branch proves the cell too.
//
// All work is counted in steps (cells visited by the line solver and by the
// completion checks), never the clock, so a picture gets the same verdict and
// cell everywhere.
#include "solve/check.h"

#include <algorithm>
#include <cassert>

#include "solve/line_solver.h"

namespace solve {

namespace {

enum class Flow { ok, contradiction, out_of_steps };
enum class Search { found, exhausted, out_of_steps };

// One decision of the search: the trail's length before it, its cell and
// the value still to try.
struct Level {
    std::size_t mark;
    std::int32_t cell;
    std::uint8_t other;
    bool other_tried;
};

struct Board {
    std::int32_t width = 0;
    std::int32_t height = 0;
    const std::vector<ClueList>* column_clues = nullptr;
    const std::vector<ClueList>* row_clues = nullptr;
    std::vector<std::uint8_t> cells;   // unknown, empty or filled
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
    std::int64_t steps = 0;
    std::int64_t bound = 0;
};

std::int32_t line_count(const Board& board)
{
    return board.height + board.width;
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

std::uint8_t opposite(std::uint8_t value)
{
    return value == filled ? empty : filled;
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

// Sets an unknown cell and queues its row and column, except solved_line,
// which the line solver has just brought to its own fixed point.
void set_cell(Board& board, std::size_t cell, std::uint8_t value, std::int32_t solved_line = -1)
{
    assert(board.cells[cell] == unknown && value != unknown);
    board.cells[cell] = value;
    board.trail.push_back(static_cast<std::int32_t>(cell));
    --board.unknown_count;
    const std::int32_t row = static_cast<std::int32_t>(cell / std::size_t(board.width));
    const std::int32_t column = static_cast<std::int32_t>(cell % std::size_t(board.width)) + board.height;
    if (value != board.guide[cell]) {
        ++board.differ[std::size_t(row)];
        ++board.differ[std::size_t(column)];
    }
    if (row != solved_line)
        enqueue(board, row);
    if (column != solved_line)
        enqueue(board, column);
}

void undo(Board& board, std::size_t mark)
{
    while (board.trail.size() > mark) {
        const std::size_t cell = std::size_t(board.trail.back());
        board.trail.pop_back();
        if (board.cells[cell] != board.guide[cell]) {
            --board.differ[cell / std::size_t(board.width)];
            --board.differ[cell % std::size_t(board.width) + std::size_t(board.height)];
        }
        board.cells[cell] = unknown;
        ++board.unknown_count;
    }
}

// Solves queued lines until none is left. Stops early at a contradiction, or
// when the bound is spent while some cell is still unknown (a full grid is
// always checked to the end: that costs one pass over the queued lines).
Flow propagate(Board& board)
{
    while (board.queue_count != 0) {
        if (board.steps > board.bound && board.unknown_count != 0) {
            clear_queue(board);
            return Flow::out_of_steps;
        }
        const std::int32_t line = board.queue[board.queue_head];
        board.queue_head = (board.queue_head + 1) % board.queue.size();
        --board.queue_count;
        board.queued[std::size_t(line)] = 0;

        std::size_t first = 0;
        std::size_t stride = 0;
        std::int32_t length = 0;
        line_shape(board, line, first, stride, length);
        std::uint8_t* const cells = board.line.data();
        for (std::int32_t i = 0; i < length; ++i)
            cells[i] = board.cells[first + std::size_t(i) * stride];
        const ClueList& clue = clue_of(board, line);
        if (!solve_line(clue.data(), static_cast<std::int32_t>(clue.size()), cells, length, board.scratch,
                        board.steps)) {
            clear_queue(board);
            return Flow::contradiction;
        }
        for (std::int32_t i = 0; i < length; ++i) {
            const std::size_t cell = first + std::size_t(i) * stride;
            if (cells[i] != board.cells[cell])
                set_cell(board, cell, cells[i], line);
        }
    }
    return Flow::ok;
}

// Whether the known cells completed with the guide's values satisfy every
// line: returns -1 if they do, otherwise an unknown cell of the first line
// they break, to branch on.
std::int64_t unsatisfied_cell(Board& board)
{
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
        std::int64_t free_cell = -1;
        for (std::int32_t i = 0; i <= length && !broken; ++i) {
            std::uint8_t value = empty;
            if (i < length) {
                const std::size_t cell = first + std::size_t(i) * stride;
                value = board.cells[cell];
                if (value == unknown) {
                    value = board.guide[cell];
                    if (free_cell < 0)
                        free_cell = static_cast<std::int64_t>(cell);
                }
            }
            if (value == filled) {
                ++run;
            } else if (run != 0) {
                broken = next == clue.size() || clue[next] != run;
                ++next;
                run = 0;
            }
        }
        broken = broken || next != clue.size();
        if (!broken)
            continue;
        if (free_cell < 0) {
            // A fully known line always fits its clue after propagation.
            for (std::int32_t i = 0; i < length && free_cell < 0; ++i)
                if (board.cells[first + std::size_t(i) * stride] == unknown)
                    free_cell = static_cast<std::int64_t>(first + std::size_t(i) * stride);
        }
        assert(free_cell >= 0);
        return free_cell;
    }
    return -1;
}

// The known cells completed with the guide, as 0/1 cells.
void complete_with_guide(const Board& board, std::vector<std::uint8_t>& grid)
{
    grid.resize(board.cells.size());
    for (std::size_t cell = 0; cell < board.cells.size(); ++cell) {
        const std::uint8_t value = board.cells[cell] != unknown ? board.cells[cell] : board.guide[cell];
        grid[cell] = value == filled;
    }
}

// Searches for a solution from the current (propagated, consistent) state,
// trying the guide's values first. On found, grid holds it; on exhausted,
// the state is back where it started.
Search search_solution(Board& board, std::vector<std::uint8_t>& grid)
{
    board.levels.clear();
    for (;;) {
        if (board.steps > board.bound)
            return Search::out_of_steps;
        const std::int64_t branch = unsatisfied_cell(board);
        if (branch < 0) {
            complete_with_guide(board, grid);
            return Search::found;
        }
        const std::size_t cell = std::size_t(branch);
        board.levels.push_back(Level{board.trail.size(), static_cast<std::int32_t>(cell),
                                     opposite(board.guide[cell]), false});
        set_cell(board, cell, board.guide[cell]);
        Flow flow = propagate(board);
        while (flow != Flow::ok) {
            if (flow == Flow::out_of_steps)
                return Search::out_of_steps;
            if (board.levels.empty())
                return Search::exhausted;
            Level& top = board.levels.back();
            undo(board, top.mark);
            if (!top.other_tried) {
                top.other_tried = true;
                set_cell(board, std::size_t(top.cell), top.other);
                flow = propagate(board);
            } else {
                board.levels.pop_back();
            }
        }
    }
}

std::size_t first_unknown(const Board& board)
{
    std::size_t cell = 0;
    while (cell < board.cells.size() && board.cells[cell] != unknown)
        ++cell;
    return cell;
}

void name_cell(const Board& board, std::size_t cell, CheckResult& result)
{
    result.row = static_cast<std::int32_t>(cell / std::size_t(board.width));
    result.column = static_cast<std::int32_t>(cell % std::size_t(board.width));
}

enum class Probe { progress, no_progress, second_solution, out_of_steps };

// Probes every unknown cell once, in reading order; a refuted cell is fixed
// to the guide's value at once, so later probes gain from it.
Probe probe_round(Board& board, std::vector<std::uint8_t>& grid)
{
    bool progress = false;
    for (std::size_t cell = 0; cell < board.cells.size(); ++cell) {
        if (board.cells[cell] != unknown)
            continue;
        const std::size_t mark = board.trail.size();
        set_cell(board, cell, opposite(board.guide[cell]));
        const Flow flow = propagate(board);
        if (flow == Flow::out_of_steps)
            return Probe::out_of_steps;
        if (flow == Flow::ok) {
            if (unsatisfied_cell(board) < 0) {
                complete_with_guide(board, grid);
                return Probe::second_solution;
            }
            undo(board, mark);
            continue;
        }
        undo(board, mark);
        set_cell(board, cell, board.guide[cell]);
        // The guide solves the puzzle, so its value cannot contradict.
        if (propagate(board) == Flow::out_of_steps)
            return Probe::out_of_steps;
        progress = true;
    }
    return progress ? Probe::progress : Probe::no_progress;
}

void fill_guide_as_cells(const Board& board, std::vector<std::uint8_t>& grid)
{
    grid.resize(board.guide.size());
    for (std::size_t cell = 0; cell < grid.size(); ++cell)
        grid[cell] = board.guide[cell] == filled;
}

void name_difference(const Board& board, CheckResult& result)
{
    std::size_t cell = 0;
    while (cell < result.first.size() && result.first[cell] == result.second[cell])
        ++cell;
    assert(cell < result.first.size());
    name_cell(board, cell, result);
}

} // namespace

CheckResult check_clues(std::int32_t width, std::int32_t height, const std::vector<ClueList>& column_clues,
                        const std::vector<ClueList>& row_clues, const std::uint8_t* picture,
                        std::int64_t step_bound)
{
    assert(width >= 0 && height >= 0);
    assert(column_clues.size() == std::size_t(width) && row_clues.size() == std::size_t(height));
    CheckResult result;
    Board board;
    board.width = width;
    board.height = height;
    board.column_clues = &column_clues;
    board.row_clues = &row_clues;
    board.bound = step_bound;
    const std::size_t cell_total = std::size_t(width) * std::size_t(height);
    const std::size_t lines = std::size_t(width) + std::size_t(height);
    board.cells.assign(cell_total, unknown);
    board.guide.assign(cell_total, empty);
    if (picture != nullptr) {
        for (std::size_t cell = 0; cell < cell_total; ++cell)
            board.guide[cell] = picture[cell] != 0 ? filled : empty;
        board.guide_solves = true;
    }
    board.differ.assign(lines, 0);
    board.unknown_count = static_cast<std::int64_t>(cell_total);
    board.trail.reserve(cell_total);
    board.levels.reserve(cell_total);
    board.queue.assign(lines + 1, 0);
    board.queued.assign(lines, 0);
    board.line.assign(std::size_t(std::max(width, height)) + 1, unknown);
    reserve_line_scratch(board.scratch, std::max(width, height));
    std::vector<std::uint8_t> grid;
    grid.reserve(cell_total);

    for (std::int32_t line = 0; line < static_cast<std::int32_t>(lines); ++line)
        enqueue(board, line);
    const Flow logic = propagate(board);
    if (logic == Flow::contradiction) {
        result.verdict = Verdict::no_solution;
        return result;
    }
    if (logic == Flow::out_of_steps) {
        result.verdict = Verdict::undecided;
        name_cell(board, first_unknown(board), result);
        return result;
    }
    if (board.unknown_count == 0) {
        result.verdict = Verdict::logic;
        complete_with_guide(board, result.first);
        return result;
    }
    // Line logic's first undecided cell, named by guessing and undecided.
    const std::size_t stuck = first_unknown(board);
    const std::size_t root = board.trail.size();

    if (!board.guide_solves) {
        // Without a picture, a first solution becomes the guide.
        const Search first = search_solution(board, grid);
        if (first == Search::exhausted) {
            result.verdict = Verdict::no_solution;
            return result;
        }
        if (first == Search::out_of_steps) {
            result.verdict = Verdict::undecided;
            name_cell(board, stuck, result);
            return result;
        }
        undo(board, root);
        for (std::size_t cell = 0; cell < cell_total; ++cell)
            board.guide[cell] = grid[cell] != 0 ? filled : empty;
        // The cells known at the root hold in every solution, so none differs.
        std::fill(board.differ.begin(), board.differ.end(), 0);
        board.guide_solves = true;
    }

    while (board.unknown_count != 0) {
        const Probe probe = probe_round(board, grid);
        if (probe == Probe::progress)
            continue;
        if (probe == Probe::out_of_steps) {
            result.verdict = Verdict::undecided;
            name_cell(board, stuck, result);
            return result;
        }
        Search search = Search::exhausted;
        std::size_t cell = 0;
        if (probe == Probe::second_solution) {
            search = Search::found;
        } else {
            cell = first_unknown(board);
            const std::size_t mark = board.trail.size();
            set_cell(board, cell, opposite(board.guide[cell]));
            const Flow flow = propagate(board);
            if (flow == Flow::ok)
                search = search_solution(board, grid);
            else if (flow == Flow::out_of_steps)
                search = Search::out_of_steps;
            if (search == Search::exhausted) {
                undo(board, mark);
                set_cell(board, cell, board.guide[cell]);
                if (propagate(board) == Flow::out_of_steps)
                    search = Search::out_of_steps;
            }
        }
        if (search == Search::out_of_steps) {
            result.verdict = Verdict::undecided;
            name_cell(board, stuck, result);
            return result;
        }
        if (search == Search::found) {
            result.verdict = Verdict::several;
            fill_guide_as_cells(board, result.first);
            result.second = grid;
            name_difference(board, result);
            return result;
        }
    }
    result.verdict = Verdict::guessing;
    name_cell(board, stuck, result);
    fill_guide_as_cells(board, result.first);
    return result;
}

CheckResult check_puzzle(const Nonogram& nonogram, std::int64_t step_bound)
{
    std::vector<ClueList> column_clues;
    std::vector<ClueList> row_clues;
    compute_clues(nonogram, column_clues, row_clues);
    return check_clues(nonogram.width, nonogram.height, column_clues, row_clues, nonogram.cells.get(), step_bound);
}

} // namespace solve

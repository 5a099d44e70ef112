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
// picture). Two scans look for the commonest second solutions: before
// anything else, two diagonal cells of a 2 x 2 square that can trade places
// with the other diagonal; and, when line logic leaves cells open, four cells
// at the corners of a rectangle whose two rows and two columns each keep
// their clue when their two corners change (a run sliding by one cell, or a
// single cell moving along its gap). Random pictures nearly always hold one
// or the other. Then each unknown cell is probed with both values: a value
// that contradicts proves the other, and cells that both values fix alike
// are fixed. A probe opposite to the guide is also
// tried as a whole grid, the known cells completed with the guide's values;
// since the guide satisfies every line, only lines holding a cell unlike the
// guide need checking, so a local swap is found in a few steps. When probing
// proves nothing more, each unknown cell in turn gets a search with undo:
// the opposite value, then within that branch the guide's values first,
// branching next to the cells that already differ. An exhausted branch
// proves the cell; a branch that spends its share of steps is left for the
// next pass, which gets four times as many.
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
    std::uint32_t mark;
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
    std::vector<std::int32_t> probe_cells;     // cells one probe fixed
    std::vector<std::uint8_t> probe_values;    // their values, by cell
    std::vector<std::int32_t> probe_common;    // cells both probes fixed alike
    std::vector<std::uint8_t> grid;            // a candidate solution
    std::vector<std::int32_t> differ_scratch;  // one row's worth, for the scans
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

// Sets an unknown cell, in row row and column line column (numbered after
// the rows), and queues both lines except solved_line, which the line solver
// has just brought to its own fixed point.
void set_cell_at(Board& board, std::size_t cell, std::uint8_t value, std::int32_t row, std::int32_t column,
                 std::int32_t solved_line)
{
    assert(board.cells[cell] == unknown && value != unknown);
    board.cells[cell] = value;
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
        // Reading and writing back a column touches one cache line a cell.
        if (stride != 1)
            board.steps += 2 * std::int64_t(length);
        const ClueList& clue = clue_of(board, line);
        if (!solve_line(clue.data(), static_cast<std::int32_t>(clue.size()), cells, length, board.scratch,
                        board.steps)) {
            clear_queue(board);
            return Flow::contradiction;
        }
        const bool is_row = line < board.height;
        for (std::int32_t i = 0; i < length; ++i) {
            const std::size_t cell = first + std::size_t(i) * stride;
            if (cells[i] != board.cells[cell])
                set_cell_at(board, cell, cells[i], is_row ? line : i, is_row ? board.height + i : line, line);
        }
    }
    return Flow::ok;
}

// Whether the known cells completed with the guide's values satisfy every
// line: returns -1 if they do, otherwise an unknown cell of the first line
// they break, to branch on.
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
        board.levels.push_back(Level{static_cast<std::uint32_t>(board.trail.size()), static_cast<std::int32_t>(cell),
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

// Finds two diagonal cells that can trade places with the other diagonal of
// their 2 x 2 square: one filled pair, one empty pair, and every cell beside
// the square in its two rows and two columns empty, so that each of the four
// lines only moves a run of one cell by one place. It is the commonest
// second solution of a picture and costs one look at each square. Returns
// the square's top left cell, or -1.
std::int64_t find_diagonal_swap(Board& board)
{
    const std::int32_t w = board.width;
    const std::int32_t h = board.height;
    auto is_empty = [&](std::int32_t x, std::int32_t y) {
        return x < 0 || y < 0 || x >= w || y >= h || board.guide[std::size_t(y) * std::size_t(w) + std::size_t(x)] == empty;
    };
    auto at = [&](std::int32_t x, std::int32_t y) { return board.guide[std::size_t(y) * std::size_t(w) + std::size_t(x)]; };
    board.steps += std::int64_t(w) * h;
    for (std::int32_t y = 0; y + 1 < h; ++y)
        for (std::int32_t x = 0; x + 1 < w; ++x) {
            const std::uint8_t a = at(x, y);
            if (at(x + 1, y + 1) != a || at(x + 1, y) == a || at(x, y + 1) == a)
                continue;
            if (is_empty(x - 1, y) && is_empty(x + 2, y) && is_empty(x - 1, y + 1) && is_empty(x + 2, y + 1) &&
                is_empty(x, y - 1) && is_empty(x, y + 2) && is_empty(x + 1, y - 1) && is_empty(x + 1, y + 2))
                return std::int64_t(y) * w + x;
        }
    return -1;
}

enum class Probe { progress, no_progress, second_solution, out_of_steps };

// Probes every unknown cell with both values, in reading order. A value that
// contradicts proves the other; cells that both values fix alike are fixed
// at once too. The opposite value completing with the guide is a second
// solution.
Probe probe_round(Board& board, std::vector<std::uint8_t>& grid)
{
    bool progress = false;
    std::vector<std::int32_t>& fixed_by_opposite = board.probe_cells;
    std::vector<std::uint8_t>& seen = board.probe_values;
    std::vector<std::int32_t>& common = board.probe_common;
    board.steps += static_cast<std::int64_t>(board.cells.size());
    for (std::size_t cell = 0; cell < board.cells.size(); ++cell) {
        if (board.cells[cell] != unknown)
            continue;
        const std::size_t mark = board.trail.size();
        set_cell(board, cell, opposite(board.guide[cell]));
        Flow flow = propagate(board);
        if (flow == Flow::out_of_steps)
            return Probe::out_of_steps;
        if (flow == Flow::contradiction) {
            undo(board, mark);
            set_cell(board, cell, board.guide[cell]);
            // The guide solves the puzzle, so its value cannot contradict.
            if (propagate(board) == Flow::out_of_steps)
                return Probe::out_of_steps;
            progress = true;
            continue;
        }
        if (unsatisfied_cell(board) < 0) {
            complete_with_guide(board, grid);
            return Probe::second_solution;
        }
        fixed_by_opposite.assign(board.trail.begin() + std::ptrdiff_t(mark) + 1, board.trail.end());
        for (std::int32_t c : fixed_by_opposite)
            seen[std::size_t(c)] = board.cells[std::size_t(c)];
        undo(board, mark);
        set_cell(board, cell, board.guide[cell]);
        flow = propagate(board);
        if (flow == Flow::out_of_steps)
            return Probe::out_of_steps;
        common.clear();
        for (std::size_t i = mark + 1; i < board.trail.size(); ++i) {
            const std::size_t c = std::size_t(board.trail[i]);
            if (seen[c] == board.cells[c])
                common.push_back(static_cast<std::int32_t>(c));
        }
        for (std::int32_t c : fixed_by_opposite)
            seen[std::size_t(c)] = unknown;
        undo(board, mark);
        board.steps += std::int64_t(fixed_by_opposite.size()) + std::int64_t(common.size());
        if (common.empty())
            continue;
        for (std::int32_t c : common)
            set_cell(board, std::size_t(c), board.guide[std::size_t(c)]);
        if (propagate(board) == Flow::out_of_steps)
            return Probe::out_of_steps;
        progress = true;
    }
    return progress ? Probe::progress : Probe::no_progress;
}

// A line of the guide seen through its first cell and stride.
struct GuideLine {
    const std::uint8_t* cells;
    std::size_t stride;
    std::int32_t length;
    bool filled_at(std::int32_t i) const { return cells[std::size_t(i) * stride] == filled; }
    bool empty_at(std::int32_t i) const { return i < 0 || i >= length || cells[std::size_t(i) * stride] != filled; }
};

GuideLine guide_line(const Board& board, std::int32_t line)
{
    std::size_t first = 0;
    std::size_t stride = 0;
    std::int32_t length = 0;
    line_shape(board, line, first, stride, length);
    return GuideLine{board.guide.data() + first, stride, length};
}

// Whether changing cells p < q of the line keeps its clue: either a run
// slides by one cell (its first cell empties, the cell after its end fills,
// or the other way round), or a run of one cell moves to another cell of the
// same gap. Nothing else changes a line's runs in exactly two cells.
bool two_cell_move(const GuideLine& line, std::int32_t p, std::int32_t q, std::int64_t& steps)
{
    if (line.filled_at(p) == line.filled_at(q))
        return false;
    steps += q - p + 2;
    // The cell of the two that is filled is the end of a run that moves
    // towards the other one (right from p, or left from q): the cells
    // between are the rest of that run (a slide by one) or empty (a single
    // cell moving), and the cells just outside the pair stay empty either way.
    if (!line.empty_at(p - 1) || !line.empty_at(q + 1))
        return false;
    bool all_filled = true;
    bool all_empty = true;
    for (std::int32_t i = p + 1; i < q; ++i) {
        all_filled = all_filled && line.filled_at(i);
        all_empty = all_empty && !line.filled_at(i);
    }
    return all_filled || all_empty;
}

// How far a single cell is looked for along its gap: moves over longer
// gaps are left to the search, so that the scan stays linear in the cells.
constexpr std::int32_t farthest_move = 16;

// Cells j of the line such that changing i and j is a two_cell_move (single
// cells moving at most farthest_move cells), in increasing order.
void move_partners(const GuideLine& line, std::int32_t i, std::vector<std::int32_t>& partners, std::int64_t& steps)
{
    partners.clear();
    auto consider = [&](std::int32_t j) {
        if (j >= 0 && j < line.length && j != i && two_cell_move(line, std::min(i, j), std::max(i, j), steps))
            partners.push_back(j);
    };
    ++steps;
    if (line.filled_at(i)) {
        const bool starts = line.empty_at(i - 1);
        const bool ends = line.empty_at(i + 1);
        if (starts && ends) {
            // A single cell: the empty cells of its gap nearby.
            for (std::int32_t j = i - 1; j >= 0 && j >= i - farthest_move && !line.filled_at(j); --j)
                consider(j);
            for (std::int32_t j = i + 1; j < line.length && j <= i + farthest_move && !line.filled_at(j); ++j)
                consider(j);
        } else if (starts) {
            std::int32_t end = i;
            while (end + 1 < line.length && line.filled_at(end + 1))
                ++end;
            steps += end - i;
            consider(end + 1);
        } else if (ends) {
            std::int32_t start = i;
            while (start > 0 && line.filled_at(start - 1))
                --start;
            steps += i - start;
            consider(start - 1);
        }
        std::sort(partners.begin(), partners.end());
        return;
    }
    // An empty cell: a run ending just before it may slide onto it, a run
    // starting just after it too, and a single cell nearby may move onto it.
    for (int side : {-1, 1}) {
        std::int32_t j = i + side;
        std::int32_t distance = 1;
        while (j >= 0 && j < line.length && !line.filled_at(j) && distance <= farthest_move) {
            j += side;
            ++distance;
        }
        steps += distance;
        if (j < 0 || j >= line.length || !line.filled_at(j))
            continue;
        if (distance == 1) {
            // The far end of the adjacent run.
            std::int32_t other = j;
            while (other + side >= 0 && other + side < line.length && line.filled_at(other + side))
                other += side;
            steps += (other - j) * side;
            consider(other);
        } else if (line.empty_at(j + side)) {
            consider(j);
        }
    }
    std::sort(partners.begin(), partners.end());
}

// Finds four cells at the corners of a rectangle, in rows r1 and r2 and
// columns p and q, such that changing the two of each of the four lines is
// a two_cell_move: every clue stays the same, so the picture with those four
// cells changed is a second solution. Covers slides of runs by one cell and
// single cells moving along their gaps. Returns the four cells in order
// (top left, top right, bottom left, bottom right) through corners, or
// false. Stops when the bound is spent.
bool find_rectangle_move(Board& board, std::size_t corners[4])
{
    const std::int32_t w = board.width;
    const std::int32_t h = board.height;
    std::vector<std::int32_t>& row_partners = board.probe_cells;
    std::vector<std::int32_t>& column_partners = board.probe_common;
    // Which cells of the row can have a partner at all: the ends of runs,
    // and empty cells next to a run or near a single cell. Most cells of
    // solid or empty areas have none, and are passed over at once.
    std::vector<std::int32_t>& since_filled = board.differ_scratch;
    for (std::int32_t r1 = 0; r1 < h; ++r1) {
        const GuideLine row = guide_line(board, r1);
        auto single = [&](std::int32_t i) { return row.empty_at(i - 1) && row.empty_at(i + 1); };
        std::int32_t last = -farthest_move - 2;   // the nearest filled cell on the left
        for (std::int32_t i = 0; i < w; ++i) {
            if (row.filled_at(i))
                last = i;
            since_filled[std::size_t(i)] = last;
        }
        board.steps += 2 * std::int64_t(w);
        std::int32_t next = w + farthest_move + 2;   // and on the right
        for (std::int32_t p = w - 1; p >= 0; --p) {
            bool candidate = false;
            if (row.filled_at(p)) {
                next = p;
                candidate = row.empty_at(p - 1) || row.empty_at(p + 1);
            } else {
                const std::int32_t before = since_filled[std::size_t(p)];
                candidate = before == p - 1 || next == p + 1 ||
                            (p - before <= farthest_move && before >= 0 && single(before)) ||
                            (next - p <= farthest_move && next < w && single(next));
            }
            since_filled[std::size_t(p)] = candidate;
        }
        for (std::int32_t p = 0; p < w; ++p) {
            if (board.steps > board.bound)
                return false;
            if (!since_filled[std::size_t(p)])
                continue;
            move_partners(row, p, row_partners, board.steps);
            if (row_partners.empty())
                continue;
            const GuideLine column_p = guide_line(board, h + p);
            move_partners(column_p, r1, column_partners, board.steps);
            for (std::int32_t r2 : column_partners) {
                if (r2 < r1)
                    continue;   // found from r2's side already
                const GuideLine other_row = guide_line(board, r2);
                for (std::int32_t q : row_partners) {
                    if (q < p)
                        continue;
                    const GuideLine column_q = guide_line(board, h + q);
                    if (two_cell_move(other_row, p, q, board.steps) &&
                        two_cell_move(column_q, r1, r2, board.steps)) {
                        corners[0] = std::size_t(r1) * std::size_t(w) + std::size_t(p);
                        corners[1] = std::size_t(r1) * std::size_t(w) + std::size_t(q);
                        corners[2] = std::size_t(r2) * std::size_t(w) + std::size_t(p);
                        corners[3] = std::size_t(r2) * std::size_t(w) + std::size_t(q);
                        return true;
                    }
                }
            }
        }
    }
    return false;
}

enum class Root { proved, second_solution, postponed, out_of_steps };

// Tries an unknown cell opposite to the guide at the root: a contradiction or
// an exhausted search proves it equals the guide (and fixes it); a solution
// found is a second one. A search that spends local_steps is given up for
// now and the cell left unknown.
Root try_cell(Board& board, std::size_t cell, std::int64_t local_steps, std::vector<std::uint8_t>& grid)
{
    const std::int64_t global = board.bound;
    board.bound = global - board.steps > local_steps ? board.steps + local_steps : global;
    const std::size_t mark = board.trail.size();
    set_cell(board, cell, opposite(board.guide[cell]));
    Flow flow = propagate(board);
    Search search = Search::exhausted;
    if (flow == Flow::ok)
        search = search_solution(board, grid);
    else if (flow == Flow::out_of_steps)
        search = Search::out_of_steps;
    board.bound = global;
    if (search == Search::found)
        return Root::second_solution;
    undo(board, mark);
    if (search == Search::out_of_steps)
        return board.steps > global ? Root::out_of_steps : Root::postponed;
    set_cell(board, cell, board.guide[cell]);
    // The guide solves the puzzle, so its value cannot contradict.
    if (propagate(board) == Flow::out_of_steps)
        return Root::out_of_steps;
    return Root::proved;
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

// The verdict "several", with result.second already holding the other
// solution: the guide goes beside it and the first cell they differ in is named.
void give_several(const Board& board, CheckResult& result)
{
    result.verdict = Verdict::several;
    fill_guide_as_cells(board, result.first);
    name_difference(board, result);
}

void give_undecided(const Board& board, std::size_t cell, CheckResult& result)
{
    result.verdict = Verdict::undecided;
    name_cell(board, cell, result);
}


template <typename T>
std::size_t bytes_of(const std::vector<T>& buffer)
{
    return buffer.capacity() * sizeof(T);
}

std::size_t board_bytes(const Board& board)
{
    return bytes_of(board.cells) + bytes_of(board.guide) + bytes_of(board.differ) + bytes_of(board.differ_scratch) + bytes_of(board.trail) +
           bytes_of(board.queue) + bytes_of(board.queued) + bytes_of(board.line) + bytes_of(board.levels) +
           bytes_of(board.probe_cells) + bytes_of(board.probe_values) + bytes_of(board.probe_common) +
           bytes_of(board.grid) + bytes_of(board.scratch.forward) + bytes_of(board.scratch.backward) +
           bytes_of(board.scratch.empties) + bytes_of(board.scratch.starts) + bytes_of(board.scratch.cover) +
           bytes_of(board.scratch.can_be_empty);
}

CheckResult check_on(Board& board, std::int32_t width, std::int32_t height, const std::vector<ClueList>& column_clues,
                     const std::vector<ClueList>& row_clues, const std::uint8_t* picture, std::int64_t step_bound)
{
    assert(width >= 0 && height >= 0);
    assert(column_clues.size() == std::size_t(width) && row_clues.size() == std::size_t(height));
    CheckResult result;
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
    board.differ_scratch.assign(std::size_t(std::max(width, height)) + 1, 0);
    board.unknown_count = static_cast<std::int64_t>(cell_total);
    board.trail.reserve(cell_total);
    board.levels.reserve(cell_total);
    board.probe_cells.reserve(cell_total);
    board.probe_values.assign(cell_total, unknown);
    board.probe_common.reserve(cell_total);
    board.queue.assign(lines + 1, 0);
    board.queued.assign(lines, 0);
    board.line.assign(std::size_t(std::max(width, height)) + 1, unknown);
    reserve_line_scratch(board.scratch, std::max(width, height));
    std::vector<std::uint8_t>& grid = board.grid;
    grid.reserve(cell_total);

    if (board.guide_solves) {
        const std::int64_t swap = find_diagonal_swap(board);
        if (swap >= 0) {
            fill_guide_as_cells(board, result.second);
            for (std::size_t y = 0; y < 2; ++y)
                for (std::size_t x = 0; x < 2; ++x)
                    result.second[std::size_t(swap) + y * std::size_t(width) + x] ^= 1;
            give_several(board, result);
            return result;
        }
    }
    for (std::int32_t line = 0; line < static_cast<std::int32_t>(lines); ++line)
        enqueue(board, line);
    const Flow logic = propagate(board);
    if (logic == Flow::contradiction) {
        result.verdict = Verdict::no_solution;
        return result;
    }
    if (logic == Flow::out_of_steps) {
        give_undecided(board, first_unknown(board), result);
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
    if (board.guide_solves) {
        // Only for puzzles that line logic leaves open, with a bounded share
        // of the steps: the scan is a shortcut.
        const std::int64_t global = board.bound;
        board.bound = std::min(global, board.steps + 20 * static_cast<std::int64_t>(cell_total) + 10'000);
        std::size_t corners[4];
        const bool found = find_rectangle_move(board, corners);
        board.bound = global;
        if (found) {
            fill_guide_as_cells(board, result.second);
            for (std::size_t corner : corners)
                result.second[corner] ^= 1;
            give_several(board, result);
            return result;
        }
    }

    if (!board.guide_solves) {
        // Without a picture, a first solution becomes the guide.
        const Search first = search_solution(board, grid);
        if (first == Search::exhausted) {
            result.verdict = Verdict::no_solution;
            return result;
        }
        if (first == Search::out_of_steps) {
            give_undecided(board, stuck, result);
            return result;
        }
        undo(board, root);
        for (std::size_t cell = 0; cell < cell_total; ++cell)
            board.guide[cell] = grid[cell] != 0 ? filled : empty;
        // The cells known at the root hold in every solution, so none differs.
        std::fill(board.differ.begin(), board.differ.end(), 0);
        board.guide_solves = true;
    }

    // Every unknown cell in reading order, each search given a few line
    // solves' worth of steps; cells it could not settle wait for the next
    // pass, which gives four times as much, while proofs of the others
    // strengthen the propagation.
    std::int64_t local_steps = 40 * std::int64_t(std::max(width, height)) * std::max(width, height) + 10'000;
    while (board.unknown_count != 0) {
        const Probe probe = probe_round(board, grid);
        if (probe == Probe::out_of_steps) {
            give_undecided(board, stuck, result);
            return result;
        }
        if (probe == Probe::second_solution) {
            result.second = grid;
            give_several(board, result);
            return result;
        }
        if (probe == Probe::progress)
            continue;
        board.steps += static_cast<std::int64_t>(cell_total);
        for (std::size_t cell = 0; cell < cell_total; ++cell) {
            if (board.cells[cell] != unknown)
                continue;
            const Root root = try_cell(board, cell, local_steps, grid);
            if (root == Root::out_of_steps) {
                give_undecided(board, stuck, result);
                return result;
            }
            if (root == Root::second_solution) {
                result.second = grid;
                give_several(board, result);
                return result;
            }
        }
        local_steps = std::min(local_steps, step_bound / 4 + 1) * 4;
    }
    result.verdict = Verdict::guessing;
    name_cell(board, stuck, result);
    fill_guide_as_cells(board, result.first);
    return result;
}

} // namespace

CheckResult check_clues(std::int32_t width, std::int32_t height, const std::vector<ClueList>& column_clues,
                        const std::vector<ClueList>& row_clues, const std::uint8_t* picture,
                        std::int64_t step_bound)
{
    Board board;
    CheckResult result = check_on(board, width, height, column_clues, row_clues, picture, step_bound);
    result.memory_bytes = board_bytes(board) + bytes_of(result.first) + bytes_of(result.second);
    return result;
}

CheckResult check_puzzle(const Nonogram& nonogram, std::int64_t step_bound)
{
    std::vector<ClueList> column_clues;
    std::vector<ClueList> row_clues;
    compute_clues(nonogram, column_clues, row_clues);
    std::size_t clue_bytes = bytes_of(column_clues) + bytes_of(row_clues);
    for (const std::vector<ClueList>* lines : {&column_clues, &row_clues})
        for (const ClueList& clue : *lines)
            clue_bytes += bytes_of(clue);
    CheckResult result =
        check_clues(nonogram.width, nonogram.height, column_clues, row_clues, nonogram.cells.get(), step_bound);
    result.memory_bytes += clue_bytes;
    return result;
}

} // namespace solve

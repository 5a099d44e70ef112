// Scans of the guide for second solutions, and probing.
//
// Two scans look for the commonest second solutions: before anything else,
// two diagonal cells of a 2 x 2 square that can trade places with the other
// diagonal; and, when line logic leaves cells open, four cells at the
// corners of a rectangle whose two rows and two columns each keep their
// clue when their two corners change (a run sliding by one cell, or a
// single cell moving along its gap). Random pictures nearly always hold one
// or the other. Probing tries each unknown cell with both values: a value
// that contradicts proves the other, and cells that both values fix alike
// are fixed. A probe opposite to the guide is also tried as a whole grid,
// the known cells completed with the guide's values; since the guide
// satisfies every line, only lines holding a cell unlike the guide need
// checking, so a local swap is found in a few steps.
#include "solve/scan.h"

#include <algorithm>
#include <cassert>

namespace solve {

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

namespace {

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

} // namespace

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

} // namespace solve

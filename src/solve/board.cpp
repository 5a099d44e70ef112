// The board and line logic to its fixed point.
//
// Lines are rows 0..height-1 followed by columns; a queue holds the lines
// whose cells changed since they were last solved, so the fixed point costs
// one solve per line and change rather than whole passes. Every change is
// recorded on a trail, so a trial is taken back by undoing the trail to a
// mark, without copying the grid.
#include "solve/board.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace solve {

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
    }
}

void reopen_cell(Board& board, std::size_t cell)
{
    assert(board.cells[cell] == board.guide[cell]);
    const std::size_t row = cell / std::size_t(board.width);
    const std::size_t column = cell % std::size_t(board.width);
    board.ends[row] = LineEnds{};
    board.ends[column + std::size_t(board.height)] = LineEnds{};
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
        // Only the cells between the known ends last read are copied and
        // compared: the solve reads no other, and changes none.
        LineEnds& ends = board.ends[std::size_t(line)];
        const std::int32_t low = ends.right >= 0 ? ends.left : 0;
        const std::int32_t high = ends.right >= 0 ? ends.right : length;
        // A column is read from the column-major copy, one stretch of
        // bytes as a row is.
        const std::uint8_t* const from = stride == 1 ? board.cells.data() + first
                                                     : board.by_column.data() + first * std::size_t(board.height);
        std::copy(from + low, from + high, cells + low);
        // A column still counts one step a cell for reading it and one for
        // writing it back (the grid takes its changes a cache line a cell),
        // as before the copy, so that the work bound means what it did.
        if (stride != 1)
            board.steps += 2 * std::int64_t(high - low);
        if (board.clue_broken[std::size_t(line)] ||
            !solve_line(board.line_clues[std::size_t(line)], cells, length, board.scratch, board.steps, &ends)) {
            clear_queue(board);
            return Flow::contradiction;
        }
        // Compared with the stretch it was copied from, which still holds
        // the line as read (a cell changed below is behind the comparison);
        // for a column that is the column-major copy, read a byte a cell.
        const std::uint8_t* const before = from;
        const bool is_row = line < board.height;
        for (std::int32_t i = low; i < high; ++i) {
            // Eight cells at a time while they are unchanged.
            std::uint64_t now = 0;
            std::uint64_t then = 0;
            if (i + 8 <= high) {
                std::memcpy(&now, cells + i, 8);
                std::memcpy(&then, before + i, 8);
                if (now == then) {
                    i += 7;
                    continue;
                }
            }
            if (cells[i] == before[i])
                continue;
            const std::size_t cell = first + std::size_t(i) * stride;
            set_cell_at(board, cell, cells[i], is_row ? line : i, is_row ? board.height + i : line, line);
        }
    }
    return Flow::ok;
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
           bytes_of(board.clue_starts) + bytes_of(board.clue_broken) + bytes_of(board.ends) + line_scratch_bytes(board.scratch);
}

} // namespace solve

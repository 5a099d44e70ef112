// Givens, a plain first version: line logic's result, then the picture's
// filled cells still unknown added in reading order until line logic fixes
// every cell, then each dropped in reading order whose removal still lets
// line logic fix everything. Dropping only ever makes the set smaller, so a
// given kept once stays needed: one pass leaves an irreducible set. When
// the work bound is spent while adding, every filled cell still unknown is
// added; while dropping, the rest are kept.
#include "solve/givens.h"

#include <cassert>
#include <limits>

#include "puzzle/clues.h"
#include "solve/board.h"

namespace solve {

namespace {

// Line logic from line logic's own result (the trail's first mark entries)
// with the givens marked in keep also known; whether every cell is fixed.
// The board is back at the mark afterwards.
bool fixes_everything(Board& board, std::size_t mark, const std::vector<std::int32_t>& cells,
                      const std::vector<std::uint8_t>& keep)
{
    for (std::size_t i = 0; i < cells.size(); ++i)
        if (keep[i] && board.cells[std::size_t(cells[i])] == unknown)
            set_cell(board, std::size_t(cells[i]), filled);
    const Flow flow = propagate(board);
    assert(flow != Flow::contradiction);
    const bool solved = flow == Flow::ok && board.unknown_count == 0;
    undo(board, mark);
    return solved;
}

} // namespace

Givens find_givens(const Nonogram& nonogram, std::int64_t step_bound)
{
    assert(nonogram.width > 0 && nonogram.height > 0);
    std::vector<ClueList> column_clues;
    std::vector<ClueList> row_clues;
    compute_clues(nonogram, column_clues, row_clues);
    Board board;
    prepare_board(board, nonogram.width, nonogram.height, column_clues, row_clues, nonogram.cells.get(),
                  std::numeric_limits<std::int64_t>::max());
    for (std::int32_t line = 0; line < line_count(board); ++line)
        enqueue(board, line);
    Flow flow = propagate(board);
    assert(flow == Flow::ok);
    const std::size_t mark = board.trail.size();

    const std::int64_t most = std::numeric_limits<std::int64_t>::max();
    board.bound = step_bound > most - board.steps ? most : board.steps + step_bound;

    Givens givens;
    const std::size_t cell_total = board.cells.size();
    for (std::size_t cell = 0; cell < cell_total && board.unknown_count != 0; ++cell) {
        if (board.cells[cell] != unknown || nonogram.cells[cell] == 0)
            continue;
        givens.cells.push_back(static_cast<std::int32_t>(cell));
        if (!givens.irreducible)
            continue;
        set_cell(board, cell, filled);
        flow = propagate(board);
        assert(flow != Flow::contradiction);
        givens.irreducible = flow == Flow::ok;
    }
    undo(board, mark);

    std::vector<std::uint8_t> keep(givens.cells.size(), 1);
    for (std::size_t i = 0; i < givens.cells.size() && givens.irreducible; ++i) {
        keep[i] = 0;
        if (!fixes_everything(board, mark, givens.cells, keep))
            keep[i] = 1;
        givens.irreducible = board.steps <= board.bound;
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < givens.cells.size(); ++i)
        if (keep[i])
            givens.cells[kept++] = givens.cells[i];
    givens.cells.resize(kept);

    givens.memory_bytes = board_bytes(board) + bytes_of(column_clues) + bytes_of(row_clues) + bytes_of(keep) +
                          bytes_of(givens.cells);
    return givens;
}

} // namespace solve

// The search with undo.
//
// A search tries the guide's values first, branching on an unknown cell of
// the first line that the known cells completed with the guide break, next
// to the cells that already differ from it: a second solution usually
// differs from the guide in a small patch.
#include "solve/search.h"

#include <cassert>

namespace solve {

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

} // namespace solve

// The searches with undo.
//
// The guided search tries the guide's values first, branching on an unknown
// cell of the first line that the known cells completed with the guide
// break, next to the cells that already differ from it: a second solution
// usually differs from the guide in a small patch. The check runs it from
// each unknown cell with a share of steps, and gives up the searches that
// spend theirs.
//
// The plain search branches on the first unknown cell in reading order,
// filled first, and is never given up: it takes turns with the rest of the
// check and proves uniqueness by exhausting its tree, which settles striped
// and checkered pictures where every cell's guided search runs out. It
// keeps only its path of decisions between turns, so the rest of the check
// works on the root meanwhile, and every cell that work proves prunes the
// path when it is replayed.
//
// The probing search probes every open cell with both values at each node
// before it branches, on the cell whose probes fixed most: each node costs
// two propagations per open cell, but its trees are far smaller, and on
// stripes that line logic cannot start on it finds second solutions the
// plain search does not reach in a billion steps. Keeping its place in
// the middle of a node would mean replaying probes, so it has a board of
// its own; the two boards trade the cells they prove at their roots.
//
// A probe reads only the lines of the cells it sets, and line logic is a
// function of a line's cells, so while none of those lines changes the
// probe would find exactly what it found before: the search keeps, per
// probe, the lines it read and what it found, and a clock per line of its
// last change, and takes the probe again instead of running it. On stripes
// about half the probes of a node are taken so, and the search needs half
// to a third of the steps.
#include "solve/search.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <limits>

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

namespace {

// Takes back the deepest decision of path whose other value is untried and
// tries that value, leaving propagate's answer in flow; false when every
// decision is used up.
bool backtrack(Board& board, std::vector<Level>& path, Flow& flow)
{
    while (!path.empty() && path.back().other_tried)
        path.pop_back();
    if (path.empty())
        return false;
    Level& top = path.back();
    undo(board, top.mark);
    top.other_tried = true;
    set_cell(board, std::size_t(top.cell), top.other);
    flow = propagate(board);
    return true;
}

// The value a decision has set: the first, filled, or the one it had left.
std::uint8_t decided_value(const Level& level)
{
    return level.other_tried ? level.other : opposite(level.other);
}

bool differs_from_guide(const Board& board)
{
    for (std::int32_t row = 0; row < board.height; ++row)
        if (board.differ[std::size_t(row)] != 0)
            return true;
    return false;
}

// Sets the path's decisions again from the root, dropping those whose cell
// the root now fixes: the same value leaves no alternative to try, the
// other value ends that branch and every decision taken inside it.
Flow replay(Board& board, std::vector<Level>& path)
{
    std::size_t kept = 0;
    Flow flow = Flow::ok;
    for (std::size_t i = 0; i < path.size() && flow == Flow::ok; ++i) {
        Level level = path[i];
        const std::size_t cell = std::size_t(level.cell);
        const std::uint8_t value = decided_value(level);
        board.steps += 1;
        if (board.cells[cell] == value)
            continue;
        if (board.cells[cell] != unknown) {
            // This branch is over. With its other value still to try, the
            // search goes on from here, where the cell already has it.
            flow = level.other_tried ? Flow::contradiction : Flow::ok;
            path.resize(kept);
            return flow;
        }
        level.mark = static_cast<std::uint32_t>(board.trail.size());
        path[kept++] = level;
        set_cell(board, cell, value);
        flow = propagate(board);
        if (flow == Flow::out_of_steps) {
            // The turn ends before the path is back: keep all of it.
            std::copy(path.begin() + std::ptrdiff_t(i) + 1, path.end(), path.begin() + std::ptrdiff_t(kept));
            kept += path.size() - i - 1;
        }
    }
    path.resize(kept);
    return flow;
}

// Fixes at the root the decisions at the top of the path whose first value
// (filled, unlike the guide) is exhausted: the guide's value holds in every
// solution. Each decision was taken inside the branch of the one before,
// so once that one is fixed at the root, the next is at the top.
void keep_proofs(Board& board, std::vector<Level>& path)
{
    std::size_t proved = 0;
    while (proved < path.size() && path[proved].other_tried &&
           path[proved].other == board.guide[std::size_t(path[proved].cell)])
        ++proved;
    if (proved == 0)
        return;
    for (std::size_t i = 0; i < proved; ++i)
        if (board.cells[std::size_t(path[i].cell)] == unknown)
            set_cell(board, std::size_t(path[i].cell), path[i].other);
    path.erase(path.begin(), path.begin() + std::ptrdiff_t(proved));
    // The guide's values cannot contradict; a bound spent here ends the
    // check, which sees the steps.
    propagate(board);
}

} // namespace

Search continue_plain_search(Board& board, PlainSearch& search, std::int64_t until, std::vector<std::uint8_t>& grid)
{
    const std::int64_t global = board.bound;
    const std::int64_t start = board.steps;
    board.bound = std::min(global, until);
    const std::size_t root = board.trail.size();
    std::vector<Level>& path = search.path;
    Flow flow = replay(board, path);
    Search result = Search::out_of_steps;
    for (;;) {
        if (flow == Flow::ok && board.unknown_count == 0) {
            if (differs_from_guide(board)) {
                complete_with_guide(board, grid);
                result = Search::found;
                break;
            }
            flow = Flow::contradiction;
        }
        if (flow == Flow::out_of_steps || (flow == Flow::ok && board.steps > board.bound))
            break;
        if (flow == Flow::ok) {
            // Every cell before the last decision was known when it was
            // taken, so the first unknown cell lies after it.
            std::size_t cell = path.empty() ? 0 : std::size_t(path.back().cell) + 1;
            const std::size_t from = cell;
            while (cell < board.cells.size() && board.cells[cell] != unknown)
                ++cell;
            assert(cell < board.cells.size());
            board.steps += static_cast<std::int64_t>(cell - from) + 1;
            path.push_back(Level{static_cast<std::uint32_t>(board.trail.size()), static_cast<std::int32_t>(cell),
                                 empty, false});
            set_cell(board, cell, filled);
            flow = propagate(board);
            continue;
        }
        if (!backtrack(board, path, flow)) {
            result = Search::exhausted;
            break;
        }
    }
    board.bound = global;
    if (result != Search::found) {
        undo(board, root);
        if (result == Search::out_of_steps)
            keep_proofs(board, path);
    }
    search.spent += board.steps - start;
    return result;
}

} // namespace solve

namespace solve {

namespace {

void start_pass(ProbingSearch& search)
{
    search.next_cell = 0;
    search.pass_fixed = false;
    search.best_score = -1;
    search.best_cell = 0;
}

// The search's board from root: the same clues and guide, root's known
// cells, and no bound of its own (the turns keep to root's).
void start_probing(const Board& root, ProbingSearch& search)
{
    Board& board = search.board;
    prepare_board(board, root.width, root.height, *root.column_clues, *root.row_clues, nullptr,
                  std::numeric_limits<std::int64_t>::max());
    board.guide = root.guide;
    board.guide_solves = root.guide_solves;
    board.steps = root.steps;
    search.started = true;
    start_pass(search);
    const std::size_t lines = std::size_t(line_count(board));
    const std::size_t words = (lines + 63) / 64;
    const std::size_t probes = 2 * board.cells.size();
    if (probes * words <= search.largest_kept_words) {
        search.line_words = words;
        search.probe_lines.assign(probes * words, 0);
        search.probe_time.assign(probes, -1);
        search.probe_fixed.assign(probes, 0);
        search.line_changed.assign(lines, 0);
    }
}

// Marks the lines of the cells the trail holds from mark on as changed now:
// called for cells just set, and for cells about to be taken back.
void lines_changed(ProbingSearch& search, std::size_t mark)
{
    if (search.line_words == 0)
        return;
    Board& board = search.board;
    ++search.clock;
    board.steps += static_cast<std::int64_t>(board.trail.size() - std::min(mark, board.trail.size()));
    for (std::size_t i = mark; i < board.trail.size(); ++i) {
        const std::size_t cell = std::size_t(board.trail[i]);
        search.line_changed[cell / std::size_t(board.width)] = search.clock;
        search.line_changed[std::size_t(board.height) + cell % std::size_t(board.width)] = search.clock;
    }
}

// Takes back a decision as backtrack does, marking the lines it changes.
bool probing_backtrack(ProbingSearch& search, Flow& flow)
{
    std::vector<Level>& path = search.path;
    std::size_t deepest = path.size();
    while (deepest > 0 && path[deepest - 1].other_tried)
        --deepest;
    if (deepest == 0)
        return false;
    const std::size_t mark = path[deepest - 1].mark;
    lines_changed(search, mark);
    const bool more = backtrack(search.board, path, flow);
    lines_changed(search, mark);
    return more;
}

// Whether the probe of cell with value (0 filled, 1 empty) may be taken
// from the last time it ran: no line its propagation read has changed since,
// so it would read the same cells and find the same.
bool probe_holds(ProbingSearch& search, std::size_t probe)
{
    if (search.line_words == 0 || search.probe_time[probe] < 0)
        return false;
    const std::int64_t time = search.probe_time[probe];
    const std::uint64_t* bits = search.probe_lines.data() + probe * search.line_words;
    for (std::size_t w = 0; w < search.line_words; ++w)
        for (std::uint64_t word = bits[w]; word != 0; word &= word - 1) {
            search.board.steps += 1;
            if (search.line_changed[w * 64 + std::size_t(std::countr_zero(word))] > time)
                return false;
        }
    return true;
}

// Keeps what the probe that has just run found: the lines of the cells it set
// (the probed cell's first), which are the lines its propagation read.
void keep_probe(ProbingSearch& search, std::size_t probe, std::size_t mark, bool failed)
{
    if (search.line_words == 0)
        return;
    const Board& board = search.board;
    std::uint64_t* bits = search.probe_lines.data() + probe * search.line_words;
    std::fill(bits, bits + search.line_words, 0);
    for (std::size_t i = mark; i < board.trail.size(); ++i) {
        const std::size_t cell = std::size_t(board.trail[i]);
        const std::size_t row = cell / std::size_t(board.width);
        const std::size_t column = std::size_t(board.height) + cell % std::size_t(board.width);
        bits[row / 64] |= std::uint64_t(1) << (row % 64);
        bits[column / 64] |= std::uint64_t(1) << (column % 64);
    }
    search.probe_time[probe] = search.clock;
    search.probe_fixed[probe] = failed ? -1 : static_cast<std::int64_t>(board.trail.size() - mark);
}

// Sets on the search's board the cells root knows and it does not: they
// hold in every solution, wherever the search is.
Flow take_root_cells(const Board& root, ProbingSearch& search)
{
    Board& board = search.board;
    const std::size_t mark = board.trail.size();
    board.steps += static_cast<std::int64_t>(board.cells.size());
    bool any = false;
    for (std::size_t cell = 0; cell < board.cells.size(); ++cell)
        if (board.cells[cell] == unknown && root.cells[cell] != unknown) {
            set_cell(board, cell, root.cells[cell]);
            any = true;
        }
    if (!any)
        return Flow::ok;
    search.pass_fixed = true;
    const Flow flow = propagate(board);
    lines_changed(search, mark);
    return flow;
}

// The reverse: cells the search fixed before its first decision.
void give_root_cells(Board& root, const ProbingSearch& search)
{
    const Board& board = search.board;
    const std::size_t end = search.path.empty() ? board.trail.size() : std::size_t(search.path.front().mark);
    root.steps += static_cast<std::int64_t>(end);
    bool any = false;
    for (std::size_t i = 0; i < end; ++i) {
        const std::size_t cell = std::size_t(board.trail[i]);
        if (root.cells[cell] == unknown) {
            set_cell(root, cell, board.cells[cell]);
            any = true;
        }
    }
    // They hold in every solution, so they cannot contradict; a bound
    // spent here ends the check, which sees the steps.
    if (any)
        propagate(root);
}

enum class Probed { open, fixed, contradiction, second_solution };

// Probes cell with both values. Scores it by how many cells each value
// fixed; fixes it when one value contradicts.
Probed probe_cell(ProbingSearch& search, std::size_t cell, std::vector<std::uint8_t>& grid)
{
    Board& board = search.board;
    const std::size_t mark = board.trail.size();
    std::int64_t fixed[2] = {0, 0};
    bool failed[2] = {false, false};
    const std::uint8_t values[2] = {filled, empty};
    for (int i = 0; i < 2; ++i) {
        // A probe that fixed every open cell is run again: its grid may be
        // a second solution.
        const std::size_t probe = 2 * cell + std::size_t(i);
        if (probe_holds(search, probe) && search.probe_fixed[probe] != board.unknown_count) {
            failed[i] = search.probe_fixed[probe] < 0;
            fixed[i] = std::max<std::int64_t>(search.probe_fixed[probe], 0);
            continue;
        }
        set_cell(board, cell, values[i]);
        const Flow flow = propagate(board);
        if (flow == Flow::ok && board.unknown_count == 0 && differs_from_guide(board)) {
            complete_with_guide(board, grid);
            return Probed::second_solution;
        }
        failed[i] = flow == Flow::contradiction;
        fixed[i] = static_cast<std::int64_t>(board.trail.size() - mark);
        keep_probe(search, probe, mark, failed[i]);
        undo(board, mark);
    }
    if (failed[0] && failed[1])
        return Probed::contradiction;
    if (failed[0] || failed[1]) {
        set_cell(board, cell, failed[0] ? empty : filled);
        const Flow flow = propagate(board);
        lines_changed(search, mark);
        return flow == Flow::ok ? Probed::fixed : Probed::contradiction;
    }
    // The product favours cells that split the search evenly; the most
    // fixed, with the fewer as a tie break, a value that settles much.
    const std::int64_t most = std::max(fixed[0], fixed[1]);
    const std::int64_t fewest = std::min(fixed[0], fixed[1]);
    const std::int64_t score = search.by_most_fixed ? most * (std::int64_t(board.cells.size()) + 1) + fewest
                                                    : fixed[0] * fixed[1];
    if (score > search.best_score) {
        search.best_score = score;
        search.best_cell = cell;
    }
    return Probed::open;
}

} // namespace

std::size_t probing_bytes(const ProbingSearch& search)
{
    return board_bytes(search.board) + bytes_of(search.path) + bytes_of(search.probe_lines) +
           bytes_of(search.probe_time) + bytes_of(search.probe_fixed) + bytes_of(search.line_changed);
}

Search continue_probing_search(Board& root, ProbingSearch& search, std::int64_t until, std::vector<std::uint8_t>& grid)
{
    assert(root.guide_solves);
    if (!search.started)
        start_probing(root, search);
    Board& board = search.board;
    const std::int64_t start = root.steps;
    board.steps = root.steps;
    const std::int64_t stop = std::min(until, root.bound);
    std::vector<Level>& path = search.path;
    Flow flow = take_root_cells(root, search);
    Search result = Search::out_of_steps;
    for (;;) {
        if (flow == Flow::contradiction) {
            if (!probing_backtrack(search, flow)) {
                result = Search::exhausted;
                break;
            }
            start_pass(search);
            continue;
        }
        if (board.unknown_count == 0) {
            if (differs_from_guide(board)) {
                complete_with_guide(board, grid);
                result = Search::found;
                break;
            }
            flow = Flow::contradiction;
            continue;
        }
        if (board.steps > stop)
            break;
        if (search.next_cell < board.cells.size()) {
            const std::size_t cell = search.next_cell++;
            board.steps += 1;
            if (board.cells[cell] != unknown)
                continue;
            const Probed probed = probe_cell(search, cell, grid);
            if (probed == Probed::second_solution) {
                result = Search::found;
                break;
            }
            if (probed == Probed::contradiction)
                flow = Flow::contradiction;
            else if (probed == Probed::fixed)
                search.pass_fixed = true;
            continue;
        }
        // Every open cell probed: again while probes fix cells, then branch.
        const std::size_t cell = search.best_cell;
        if (search.pass_fixed || board.cells[cell] != unknown) {
            start_pass(search);
            continue;
        }
        const std::size_t mark = board.trail.size();
        path.push_back(Level{static_cast<std::uint32_t>(mark), static_cast<std::int32_t>(cell),
                             opposite(board.guide[cell]), false});
        set_cell(board, cell, board.guide[cell]);
        flow = propagate(board);
        lines_changed(search, mark);
        start_pass(search);
    }
    root.steps = board.steps;
    if (result == Search::out_of_steps)
        give_root_cells(root, search);
    search.spent += root.steps - start;
    return result;
}

} // namespace solve

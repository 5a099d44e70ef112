// The puzzle check's verdict: line logic to its fixed point, then a search
// guided by a known solution (the picture) that either finds a second
// solution or proves every undecided cell.
//
// The scans (scan.cpp) catch the commonest second solutions cheaply. When
// probing proves nothing more, each unknown cell in turn gets a search with
// undo (search.cpp): the opposite value, then within that branch the
// guide's values first. An exhausted branch proves the cell; a branch that
// spends its share of steps is left for the next pass, which gets four
// times as many.
//
// Beside that work, searches that are never given up take turns once a
// thirty-second of the bound is spent: a plain search in reading order, a
// probing search (branching by another rule when line logic fixes no cell)
// and a clause search (clause_search.cpp), which learns a clause from each
// dead end. Striped pictures, on which line logic fixes no cell, need
// them: the probing search finds second solutions dozens of cells away
// from the picture that no cell's guided search reaches, and the clause
// search settles stripes whose second solution differs from the picture in
// most cells, or that have none.
//
// All work is counted in steps (cells visited by the line solver and by the
// completion checks), never the clock, so a picture gets the same verdict and
// cell everywhere.
#include "solve/check.h"

#include <algorithm>
#include <cassert>
#include <limits>

#include "solve/board.h"
#include "solve/clause_search.h"
#include "solve/scan.h"
#include "solve/search.h"

namespace solve {

namespace {

std::int64_t saturating_add(std::int64_t a, std::int64_t b)
{
    assert(a >= 0 && b >= 0);
    return a > std::numeric_limits<std::int64_t>::max() - b ? std::numeric_limits<std::int64_t>::max() : a + b;
}

void name_cell(const Board& board, std::size_t cell, CheckResult& result)
{
    result.row = static_cast<std::int32_t>(cell / std::size_t(board.width));
    result.column = static_cast<std::int32_t>(cell % std::size_t(board.width));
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

// The verdict "guessing": the guide is the only solution, and line logic
// left cell open.
void give_guessing(const Board& board, std::size_t cell, CheckResult& result)
{
    result.verdict = Verdict::guessing;
    name_cell(board, cell, result);
    fill_guide_as_cells(board, result.first);
}

void give_undecided(const Board& board, std::size_t cell, CheckResult& result)
{
    result.verdict = Verdict::undecided;
    name_cell(board, cell, result);
}

CheckResult check_on(Board& board, PlainSearch& plain, ProbingSearch& probing, ClauseSearch& clauses, std::int32_t width, std::int32_t height, const std::vector<ClueList>& column_clues,
                     const std::vector<ClueList>& row_clues, const std::uint8_t* picture, std::int64_t step_bound,
                     LineState* fixed_point)
{
    CheckResult result;
    prepare_board(board, width, height, column_clues, row_clues, picture, step_bound);
    const std::size_t cell_total = std::size_t(width) * std::size_t(height);
    const std::size_t lines = std::size_t(width) + std::size_t(height);
    std::vector<std::uint8_t>& grid = board.grid;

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
    // Line logic always runs to its fixed point: its cost is bounded by the
    // puzzle itself (a line is solved again only when one of its cells
    // changed), and the verdicts name the cells it leaves open, so it must
    // not stop half way. The work bound counts from its end.
    for (std::int32_t line = 0; line < static_cast<std::int32_t>(lines); ++line)
        enqueue(board, line);
    board.bound = std::numeric_limits<std::int64_t>::max();
    const std::int64_t logic_start = board.steps;
    const Flow logic = propagate(board);
    assert(logic != Flow::out_of_steps);
    board.bound = saturating_add(board.steps, step_bound);
    if (logic == Flow::contradiction) {
        result.verdict = Verdict::no_solution;
        return result;
    }
    if (board.unknown_count == 0) {
        result.verdict = Verdict::logic;
        complete_with_guide(board, result.first);
        return result;
    }
    if (fixed_point != nullptr && picture != nullptr)
        save_line_state(board, logic_start, *fixed_point);
    // Line logic's first undecided cell, named by guessing and undecided.
    const std::size_t stuck = first_unknown(board);
    const bool logic_fixed_nothing = board.unknown_count == static_cast<std::int64_t>(cell_total);
    const std::size_t root = board.trail.size();
    if (board.guide_solves) {
        // Only for puzzles that line logic leaves open, with a bounded share
        // of the steps: the scan is a shortcut.
        const std::int64_t global = board.bound;
        board.bound = std::min(global, saturating_add(board.steps, 20 * static_cast<std::int64_t>(cell_total) + 10'000));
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

    // The searches take their turns once the rest has spent a thirty-second
    // of the bound (nearly every random picture is settled by then); from
    // then on, for every four steps of the rest the plain search gets six,
    // at least five sixteenths of what follows (so more than a quarter of
    // the bound), the probing search, which settles most striped pictures,
    // seven, and the clause search two. When line logic fixes no cell,
    // every cell's guided search spends its share in vain, so the rest gets
    // one part, the plain search ten (more than five sixteenths), and the
    // stripes are shared out by what settles them: the clause search
    // nineteen, as it finds their second solutions near the picture as well
    // as proving the picture the only one, and the probing search one,
    // branching on the probe that fixed most cells (on such stripes it finds
    // second solutions in a fraction of the steps that branching by the
    // product takes), kept to one: up to 32 x 32 the clause search settles
    // every such stripe within its share, and with six parts for the
    // probing search and fourteen for it three were left undecided.
    const std::int64_t start = board.steps;
    const std::int64_t head_start = step_bound / 32;
    const std::int64_t least_turn = step_bound / 64 + 1;
    const std::int64_t rest_parts = logic_fixed_nothing ? 1 : 4;
    const std::int64_t plain_parts = logic_fixed_nothing ? 10 : 6;
    const std::int64_t probing_parts = logic_fixed_nothing ? 1 : 7;
    const std::int64_t clause_parts = logic_fixed_nothing ? 19 : 2;
    probing.by_most_fixed = logic_fixed_nothing;
    auto settle = [&](Search search) {
        if (search == Search::found) {
            result.second = grid;
            give_several(board, result);
            return true;
        }
        if (search == Search::exhausted) {
            give_guessing(board, stuck, result);
            return true;
        }
        if (board.steps > board.bound) {
            give_undecided(board, stuck, result);
            return true;
        }
        return false;
    };
    // Whether a turn of one of the searches has settled the
    // check (the verdict is then in result) or the bound is spent.
    auto search_turns = [&]() {
        const std::int64_t rest = board.steps - start - plain.spent - probing.spent - clauses.spent;
        const std::int64_t part = rest > head_start ? (rest - head_start) / rest_parts : 0;
        // A turn for each search that has had less than its parts: up to
        // them, and at least least_turn.
        auto turn = [&](std::int64_t parts, std::int64_t spent, auto&& run) {
            return parts * part > spent &&
                   settle(run(saturating_add(board.steps, std::max(parts * part - spent, least_turn))));
        };
        return turn(plain_parts, plain.spent,
                    [&](std::int64_t until) { return continue_plain_search(board, plain, until, grid); }) ||
               turn(probing_parts, probing.spent,
                    [&](std::int64_t until) { return continue_probing_search(board, probing, until, grid); }) ||
               turn(clause_parts, clauses.spent,
                    [&](std::int64_t until) { return continue_clause_search(board, clauses, until, grid); });
    };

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
        if (search_turns())
            return result;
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
            if (search_turns())
                return result;
        }
        // Four times as much for the next pass, saturating: the bound may be
        // as large as the type allows.
        local_steps = local_steps > std::numeric_limits<std::int64_t>::max() / 4
                          ? std::numeric_limits<std::int64_t>::max()
                          : local_steps * 4;
    }
    give_guessing(board, stuck, result);
    return result;
}

} // namespace

CheckResult check_clues(std::int32_t width, std::int32_t height, const std::vector<ClueList>& column_clues,
                        const std::vector<ClueList>& row_clues, const std::uint8_t* picture,
                        std::int64_t step_bound, LineState* fixed_point)
{
    assert(width >= 0 && height >= 0);
    assert(column_clues.size() == std::size_t(width) && row_clues.size() == std::size_t(height));
    // The search trusts its guide to solve every line; a grid that does not
    // is no guide at all.
    if (picture != nullptr && !grid_fits_clues(width, height, column_clues, row_clues, picture))
        picture = nullptr;
    if (fixed_point != nullptr)
        *fixed_point = LineState{};
    // The threads line logic shares large batches of lines among, for every
    // board of the check; started only when such a batch comes.
    LineWorkers workers;
    workers.most = line_worker_count();
    Board board;
    PlainSearch plain;
    ProbingSearch probing;
    ClauseSearch clauses;
    board.workers = &workers;
    probing.board.workers = &workers;
    CheckResult result =
        check_on(board, plain, probing, clauses, width, height, column_clues, row_clues, picture, step_bound, fixed_point);
    result.memory_bytes = (fixed_point != nullptr ? line_state_bytes(*fixed_point) : 0) + board_bytes(board) + line_workers_bytes(workers) + bytes_of(plain.path) + probing_bytes(probing) + clause_search_bytes(clauses) + bytes_of(result.first) + bytes_of(result.second);
    result.steps = board.steps;
    return result;
}

CheckResult check_puzzle(const Nonogram& nonogram, std::int64_t step_bound, LineState* fixed_point)
{
    std::vector<ClueList> column_clues;
    std::vector<ClueList> row_clues;
    compute_clues(nonogram, column_clues, row_clues);
    const std::size_t clues_memory = clue_bytes(column_clues, row_clues);
    CheckResult result =
        check_clues(nonogram.width, nonogram.height, column_clues, row_clues, nonogram.cells.get(), step_bound, fixed_point);
    result.memory_bytes += clues_memory;
    return result;
}

} // namespace solve

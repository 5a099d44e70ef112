// Givens: filled cells of the picture known from the start, so that line
// logic alone fixes every cell.
//
// Line logic's fixed point from a set of known cells does not depend on the
// order of the deductions, and every cell it fixes takes the picture's value
// (the picture is a solution), so a set of givens is judged by one
// propagation. The search works on one board with its trail: a trial sets a
// cell, propagates and undoes, without copying the grid.
//
// The choice is greedy: each given is the filled cell whose addition leaves
// the fewest cells unknown, the first in reading order on a tie. Two facts
// make that affordable without changing a single choice:
//  - a candidate's trial only reads the lines it set cells in, so its score
//    still holds after a given changed none of those lines (each candidate
//    keeps those lines, or the ranges of rows and columns holding them);
//  - a filled cell that a trial fixes cannot score more than the cell tried
//    (line logic is monotone), so in one round it is passed over when it
//    comes later in reading order than that cell, or when that trial scored
//    below the best found so far. The stale scores are worked out again
//    the highest first, so that the best is found early.
// Where even that costs too much, the choices go on lazily, from a heap of
// the scores found so far. The givens chosen are then thinned in reading
// order (each one dropped whose removal still lets line logic fix every
// cell), by halving the list on the trail rather than one propagation a
// given; a given that line logic leaves open around it, with every cell
// outside a small square known, is kept without that. Where lazy choices
// were made, the exact ones go on from where they stopped while the bound
// allows, and the smaller of the two thinned sets is kept: so wherever
// the bound is not spent, there are never more givens than the plain
// greedy method gives. The result is improved while steps remain by
// trading two givens for one cell, each trade thinned again; a pair is
// tried only where both givens leave some filled cell open when left out,
// and a replacement only among such cells.
//
// All work is counted in the check's steps, never the clock. When the bound
// is spent while choosing, every filled cell still unknown joins the
// givens: the set stays valid (with every filled cell known, each line has
// only one arrangement left), but may no longer be irreducible; while
// thinning, the givens not yet judged all stay.
#include "solve/givens.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdlib>
#include <limits>

#include "puzzle/clues.h"
#include "solve/board.h"

namespace solve {

namespace {

// Line logic's fixed point from the clues leaving at most this many cells
// open: the greedy choices are first tried exact (every stale score worked
// out again). Beyond, or when that costs too much, they are lazy.
constexpr std::int64_t exact_greedy_cells = 10'000;

// Stale scores a lazy choice works out again at most.
constexpr int lazy_rescores = 16;

// Cells tried as the replacement of a pair of givens, the nearest first.
constexpr std::size_t swap_trials = 48;

// Steps the swaps may take at least, and at most; in between, as many
// again as the choice and the thinning took. On large pictures they seldom
// find a trade, and each try costs a propagation a given.
constexpr std::int64_t swap_least_share = 4'000'000;
constexpr std::int64_t swap_most_share = 20'000'000;

// A candidate's score as the heap of the lazy greedy holds it.
struct Scored {
    std::int32_t score;
    std::int32_t cell;
};

// Heap order: the highest score on top, the first cell in reading order on
// a tie.
bool before(const Scored& a, const Scored& b)
{
    return a.score != b.score ? a.score < b.score : a.cell > b.cell;
}

// Rows and columns a trial solved (those of the cells it set): listed when
// they are few, otherwise as two ranges that hold them.
constexpr int listed_lines = 6;

struct Reach {
    std::int16_t count = 0;                  // lines listed, or -1 for the ranges
    std::int16_t lines[listed_lines] = {};   // rows, then columns numbered after the rows; or
                                             // the ranges: rows [0]..[1], columns [2]..[3]
};

struct Finder {
    Board board;
    LineCache line_cache;                // the trials' line solves, on pictures of short lines
    std::size_t cell_total = 0;
    std::size_t root = 0;                // trail length at line logic's fixed point from the clues alone
    bool spent = false;                  // the bound ran out
    std::vector<std::int32_t> score;     // per cell: cells its trial fixed, while fresh
    std::vector<Reach> reach;            // per cell: the lines that trial solved
    std::vector<std::uint8_t> fresh;     // per cell: score and reach hold for the current state
    std::vector<std::int32_t> fresh_cells;  // the cells fresh holds, in no order
    std::vector<std::int32_t> candidates;   // for exact choices: the unknown filled cells, in reading order
    std::vector<std::int32_t> passed;    // per cell: the round in which a trial of an earlier cell fixed it
    std::vector<std::int32_t> covered;   // per cell, for exact choices: the last round in which a trial fixed it,
    std::vector<std::int32_t> cover_score;  // and the least score of such trials in that round
    std::vector<std::int32_t> changed_rows;     // prefix counts of the rows the last given changed
    std::vector<std::int32_t> changed_columns;  // the same for columns
    std::vector<std::int32_t> chosen;    // the givens so far
    std::size_t exact_choices = 0;       // the leading ones of them chosen exactly,
    std::int64_t exact_steps = 0;        // in so many steps
    std::vector<std::int32_t> trying;    // a set of givens being tried
    std::vector<std::int32_t> kept;      // the givens kept while thinning
    std::vector<std::uint8_t> keep;      // per given: kept while thinning
    std::vector<Scored> heap;            // the lazy greedy's scores
    std::vector<std::uint8_t> is_given;  // per cell: in the set being thinned
    std::vector<std::int32_t> tested;    // the givens thinning judges by propagation
    std::vector<std::int32_t> opened;    // the cells a local test left open
    std::vector<Scored> stale;           // a round's stale scores, the highest first
    std::size_t open_words = 0;          // words of a set of cells, or 0 when open_without is not kept
    std::vector<std::uint64_t> open_without;  // per given being traded: see note_open_without
    std::vector<std::uint64_t> replacing;     // per given being traded: the same, of its replacements alone
    bool replacements_tried = false;          // those are worked out (more than two givens, room for them)
    std::vector<std::int32_t> ruled_out;      // per cell: the given it is known not to replace alone
    std::int32_t pairs_tried = 0;             // pairs whose replacements were tried
    std::vector<std::int32_t> pair_ruled_out; // per cell: the last such pair it is known not to replace
    std::vector<std::int32_t> pair_count;     // prefix counts of the others a trade with swap.a may pair with
};



std::int32_t row_of(const Finder& finder, std::size_t cell)
{
    return static_cast<std::int32_t>(cell / std::size_t(finder.board.width));
}

std::int32_t column_of(const Finder& finder, std::size_t cell)
{
    return static_cast<std::int32_t>(cell % std::size_t(finder.board.width));
}

bool is_candidate(const Board& board, std::size_t cell)
{
    return board.cells[cell] == unknown && board.guide[cell] == filled;
}

// Sets an unknown filled cell and runs line logic from the current state.
// Returns the cells fixed, the cell included, or -1 when the bound ran out
// (the state then back as it was).
std::int64_t add_given(Finder& finder, std::size_t cell)
{
    Board& board = finder.board;
    const std::size_t mark = board.trail.size();
    set_cell(board, cell, filled);
    const Flow flow = propagate(board);
    // The picture is a solution, and every known cell takes its value.
    assert(flow != Flow::contradiction);
    if (flow == Flow::out_of_steps) {
        undo(board, mark);
        finder.spent = true;
        return -1;
    }
    return static_cast<std::int64_t>(board.trail.size() - mark);
}

// Marks as stale every fresh score whose trial touched a row or column that
// the cells set since mark changed. The steps count a pass over every cell,
// as when the fresh ones were found that way; they are read from their list.
void refresh_after(Finder& finder, std::size_t mark)
{
    Board& board = finder.board;
    std::vector<std::int32_t>& rows = finder.changed_rows;
    std::vector<std::int32_t>& columns = finder.changed_columns;
    std::fill(rows.begin(), rows.end(), 0);
    std::fill(columns.begin(), columns.end(), 0);
    for (std::size_t i = mark; i < board.trail.size(); ++i) {
        const std::size_t cell = std::size_t(board.trail[i]);
        rows[std::size_t(row_of(finder, cell)) + 1] = 1;
        columns[std::size_t(column_of(finder, cell)) + 1] = 1;
    }
    for (std::size_t i = 1; i < rows.size(); ++i)
        rows[i] += rows[i - 1];
    for (std::size_t i = 1; i < columns.size(); ++i)
        columns[i] += columns[i - 1];
    board.steps += static_cast<std::int64_t>(finder.cell_total + rows.size() + columns.size() +
                                             (board.trail.size() - mark));
    const auto height = std::size_t(board.height);
    std::vector<std::int32_t>& fresh_cells = finder.fresh_cells;
    for (std::size_t i = 0; i < fresh_cells.size();) {
        const auto cell = std::size_t(fresh_cells[i]);
        const Reach& reach = finder.reach[cell];
        bool touched = false;
        if (reach.count < 0) {
            touched = rows[std::size_t(reach.lines[1]) + 1] != rows[std::size_t(reach.lines[0])] ||
                      columns[std::size_t(reach.lines[3]) + 1] != columns[std::size_t(reach.lines[2])];
        } else {
            for (int i = 0; i < reach.count && !touched; ++i) {
                const auto line = std::size_t(reach.lines[i]);
                touched = line < height ? rows[line + 1] != rows[line]
                                        : columns[line - height + 1] != columns[line - height];
            }
        }
        if (touched) {
            finder.fresh[cell] = 0;
            fresh_cells[i] = fresh_cells.back();
            fresh_cells.pop_back();
        } else {
            ++i;
        }
    }
}

// Works out a candidate's score and reach by a trial from the current state.
// In round (when not -1), the filled cells the trial fixed are marked: they
// score at most as much (later ones are passed over, they lose the tie).
// Returns false when the bound ran out.
bool evaluate(Finder& finder, std::size_t cell, std::int32_t round)
{
    Board& board = finder.board;
    const std::size_t mark = board.trail.size();
    const std::int64_t fixed = add_given(finder, cell);
    if (fixed < 0)
        return false;
    Reach reach;
    std::int16_t top = std::numeric_limits<std::int16_t>::max();
    std::int16_t bottom = -1;
    std::int16_t left = top;
    std::int16_t right = -1;
    auto list = [&reach](std::int16_t line) {
        if (reach.count < 0)
            return;
        for (int i = 0; i < reach.count; ++i)
            if (reach.lines[i] == line)
                return;
        if (reach.count == listed_lines)
            reach.count = -1;
        else
            reach.lines[reach.count++] = line;
    };
    for (std::size_t i = mark; i < board.trail.size(); ++i) {
        const std::size_t set = std::size_t(board.trail[i]);
        const auto row = static_cast<std::int16_t>(row_of(finder, set));
        const auto column = static_cast<std::int16_t>(column_of(finder, set));
        top = std::min(top, row);
        bottom = std::max(bottom, row);
        left = std::min(left, column);
        right = std::max(right, column);
        list(row);
        list(static_cast<std::int16_t>(board.height + column));
        if (round >= 0 && set != cell && board.guide[set] == filled) {
            if (set > cell)
                finder.passed[set] = round;
            if (finder.covered[set] != round || finder.cover_score[set] > fixed) {
                finder.covered[set] = round;
                finder.cover_score[set] = static_cast<std::int32_t>(fixed);
            }
        }
    }
    board.steps += static_cast<std::int64_t>(board.trail.size() - mark);
    undo(board, mark);
    finder.score[cell] = static_cast<std::int32_t>(fixed);
    if (reach.count < 0) {
        reach.lines[0] = top;
        reach.lines[1] = bottom;
        reach.lines[2] = left;
        reach.lines[3] = right;
    }
    finder.reach[cell] = reach;
    if (!finder.fresh[cell])
        finder.fresh_cells.push_back(static_cast<std::int32_t>(cell));
    finder.fresh[cell] = 1;
    return true;
}

// One greedy choice from the current state: the candidate whose addition
// fixes the most cells, the first in reading order on a tie. The fresh
// scores are read first; the stale ones are worked out again, the highest
// last score first, each unless a trial of this round fixed the cell and
// so shows that it cannot win: a trial of an earlier cell, or one that
// scored below the best so far (or as much, the best coming earlier).
// Returns the cell, or -1 when the bound ran out.
std::int64_t best_candidate(Finder& finder, std::int32_t round)
{
    Board& board = finder.board;
    std::int64_t best = -1;
    std::int32_t best_score = 0;
    // Whether a cell of this score beats the best so far.
    auto beats = [&](std::int32_t score, std::size_t cell) {
        return score > best_score || (score == best_score && std::int64_t(cell) < best);
    };
    std::vector<Scored>& stale = finder.stale;
    stale.clear();
    // The steps count a pass over every cell; the candidates are read from
    // their list, in reading order, which drops those fixed since.
    board.steps += static_cast<std::int64_t>(finder.cell_total);
    std::vector<std::int32_t>& candidates = finder.candidates;
    std::size_t still = 0;
    for (const std::int32_t open : candidates) {
        const auto cell = std::size_t(open);
        if (!is_candidate(board, cell))
            continue;
        candidates[still++] = open;
        if (!finder.fresh[cell])
            stale.push_back(Scored{finder.score[cell], static_cast<std::int32_t>(cell)});
        else if (beats(finder.score[cell], cell))
            best = static_cast<std::int64_t>(cell), best_score = finder.score[cell];
    }
    candidates.resize(still);
    std::sort(stale.begin(), stale.end(), [](const Scored& p, const Scored& q) { return before(q, p); });
    board.steps += static_cast<std::int64_t>(stale.size()) * (1 + std::int64_t(std::bit_width(stale.size())));
    for (const Scored& last : stale) {
        const auto cell = std::size_t(last.cell);
        if (finder.passed[cell] == round)
            continue;
        // Nothing can fix more than every unknown cell.
        std::int64_t most = board.unknown_count;
        if (finder.covered[cell] == round)
            most = std::min<std::int64_t>(most, finder.cover_score[cell]);
        if (most < best_score || (most == best_score && std::int64_t(cell) > best))
            continue;
        if (!evaluate(finder, cell, round))
            return -1;
        if (beats(finder.score[cell], cell))
            best = static_cast<std::int64_t>(cell), best_score = finder.score[cell];
    }
    assert(best >= 0);
    return best;
}

// One choice of the lazy greedy: scores are kept in a heap, and a stale
// score at its top is worked out again and put back, until the top is
// fresh or lazy_rescores have been worked out, when the best of those is
// taken. A score seldom grows as givens are added, so this is nearly the
// greedy choice at a small part of the cost. Returns the cell, or -1 when
// the bound ran out.
std::int64_t lazy_candidate(Finder& finder)
{
    Board& board = finder.board;
    std::vector<Scored>& heap = finder.heap;
    Scored best{-1, -1};
    for (int rescored = 0;; ++rescored) {
        if (rescored == lazy_rescores)
            return best.cell;
        assert(!heap.empty());
        std::pop_heap(heap.begin(), heap.end(), before);
        const Scored top = heap.back();
        heap.pop_back();
        const std::size_t cell = std::size_t(top.cell);
        board.steps += 1 + std::int64_t(std::bit_width(heap.size()));
        if (!is_candidate(board, cell)) {
            --rescored;
            continue;
        }
        // The top is the best of all, the scores just worked out included.
        if (finder.fresh[cell])
            return top.cell;
        if (!evaluate(finder, cell, -1))
            return -1;
        const Scored scored{finder.score[cell], top.cell};
        if (best.cell < 0 || before(best, scored))
            best = scored;
        heap.push_back(scored);
        std::push_heap(heap.begin(), heap.end(), before);
    }
}

// Adds the chosen cell as a given and marks the scores it made stale.
// Returns false when the bound ran out.
bool accept(Finder& finder, std::size_t cell)
{
    Board& board = finder.board;
    const std::size_t mark = board.trail.size();
    if (add_given(finder, cell) < 0)
        return false;
    finder.chosen.push_back(static_cast<std::int32_t>(cell));
    refresh_after(finder, mark);
    return true;
}

// Greedy choices from line logic's fixed point until every cell is fixed,
// into finder.chosen, within share steps, after the first kept choices
// already there (made exactly, and set again first). The choices are exact
// (every stale score worked out again) while line logic leaves at most
// exact_greedy_cells open and, with lazy, half the share lasts; from there
// on they are lazy, the scores found so far seeding the heap. When the
// share is spent too, the unknown filled cells are taken in reading order,
// each one still unknown when its turn comes. finder.exact_choices counts
// the leading choices made exactly. Returns false when the bound ran out
// (without lazy, as soon as the share does); the board is then at a state
// that line logic reaches from the givens chosen so far.
bool choose_greedily(Finder& finder, std::int64_t share, std::size_t kept, bool lazy)
{
    Board& board = finder.board;
    undo(board, finder.root);
    finder.chosen.resize(kept);
    std::fill(finder.fresh.begin(), finder.fresh.end(), 0);
    finder.fresh_cells.clear();
    std::fill(finder.covered.begin(), finder.covered.end(), -1);
    std::fill(finder.passed.begin(), finder.passed.end(), -1);
    // A candidate never tried goes on top of the lazy heap, to be tried
    // when its turn comes.
    std::fill(finder.score.begin(), finder.score.end(), std::numeric_limits<std::int32_t>::max());
    const std::int64_t bound = board.bound;
    board.bound = std::min(bound, board.steps + share);
    board.steps += static_cast<std::int64_t>(kept);
    for (std::size_t i = 0; i < kept; ++i)
        set_cell(board, std::size_t(finder.chosen[i]), filled);
    if (kept != 0 && propagate(board) == Flow::out_of_steps) {
        board.bound = bound;
        return false;
    }
    const std::int64_t exact_end = board.unknown_count > exact_greedy_cells ? board.steps
                                   : lazy                                  ? board.steps + share / 2
                                                                           : std::numeric_limits<std::int64_t>::max();
    bool exact = true;
    finder.candidates.clear();
    if (board.steps < exact_end)
        for (std::size_t cell = 0; cell < finder.cell_total; ++cell)
            if (is_candidate(board, cell))
                finder.candidates.push_back(static_cast<std::int32_t>(cell));
    const std::int64_t start = board.steps;
    finder.exact_choices = kept;
    finder.exact_steps = 0;
    for (std::int32_t round = 0; board.unknown_count != 0 && !finder.spent; ++round) {
        if (exact && board.steps >= exact_end) {
            exact = false;
            if (!lazy) {
                finder.spent = true;
                break;
            }
            finder.heap.clear();
            for (std::size_t cell = 0; cell < finder.cell_total; ++cell)
                if (is_candidate(board, cell))
                    finder.heap.push_back(Scored{finder.score[cell], static_cast<std::int32_t>(cell)});
            board.steps += static_cast<std::int64_t>(finder.cell_total);
            std::make_heap(finder.heap.begin(), finder.heap.end(), before);
        }
        const std::int64_t cell = exact ? best_candidate(finder, round) : lazy_candidate(finder);
        if (cell < 0)
            continue;
        if (accept(finder, std::size_t(cell)) && exact) {
            finder.exact_choices = finder.chosen.size();
            finder.exact_steps = board.steps - start;
        }
    }
    board.bound = bound;
    if (finder.spent) {
        finder.spent = false;
        if (!lazy)
            return false;
        board.steps += static_cast<std::int64_t>(finder.cell_total);
        for (std::size_t cell = 0; cell < finder.cell_total; ++cell) {
            if (!is_candidate(board, cell))
                continue;
            if (add_given(finder, cell) < 0)
                return false;
            finder.chosen.push_back(static_cast<std::int32_t>(cell));
        }
    }
    return true;
}

// Half sides of the squares around a given that the local test leaves
// open, the smallest first.
constexpr std::int32_t local_radii[] = {2, 5, 11};

// The local test of a given, on a board where every cell is known: the
// cells of a square around it, but the other givens, are made unknown
// again and line logic runs on their lines. If it leaves the given open, the
// given is needed: line logic from the other givens alone knows at most
// what it knows from every cell outside the square (it is monotone, and that
// state is a fixed point but for the given), and so never fixes it. Returns
// false when the test proves nothing.
bool needed_locally(Finder& finder, std::size_t cell)
{
    Board& board = finder.board;
    const std::int32_t row = row_of(finder, cell);
    const std::int32_t column = column_of(finder, cell);
    std::vector<std::int32_t>& opened = finder.opened;
    for (std::int32_t radius : local_radii) {
        const std::int32_t top = std::max(0, row - radius);
        const std::int32_t bottom = std::min(board.height - 1, row + radius);
        const std::int32_t left = std::max(0, column - radius);
        const std::int32_t right = std::min(board.width - 1, column + radius);
        opened.clear();
        for (std::int32_t y = top; y <= bottom; ++y)
            for (std::int32_t x = left; x <= right; ++x) {
                const std::size_t near = std::size_t(y) * std::size_t(board.width) + std::size_t(x);
                if (near == cell || !finder.is_given[near]) {
                    // Known cells all take the guide's value; undo() below
                    // only takes back what line logic sets from here.
                    reopen_cell(board, near);
                    opened.push_back(static_cast<std::int32_t>(near));
                }
            }
        for (std::int32_t y = top; y <= bottom; ++y)
            enqueue(board, y);
        for (std::int32_t x = left; x <= right; ++x)
            enqueue(board, board.height + x);
        board.steps += static_cast<std::int64_t>(2 * opened.size());
        const std::size_t mark = board.trail.size();
        const Flow flow = propagate(board);
        assert(flow != Flow::contradiction);
        const bool open = flow == Flow::ok && board.cells[cell] == unknown;
        undo(board, mark);
        for (std::int32_t near : opened)
            restore_cell(board, std::size_t(near));
        if (open)
            return true;
        if (flow != Flow::ok)
            return false;
    }
    return false;
}

// Decides, in order, which of givens[first, last) to keep, into keep: each
// one is dropped when line logic fixes every cell without it, from the
// givens kept before it and all those after it. On entry the board holds
// the givens kept before first and every given from last on, propagated.
// The range is halved: the left half is decided with the right half's
// givens set, then the right half with the left half's keeps set, so each
// given is set about log2(count) times, each time on a state close to a
// full one, and a leaf costs nothing. Returns false when the bound ran out.
bool thin_range(Finder& finder, const std::vector<std::int32_t>& givens, std::size_t first, std::size_t last,
                std::vector<std::uint8_t>& keep)
{
    Board& board = finder.board;
    if (board.unknown_count == 0) {
        // Every given of the range can go, one after another.
        std::fill(keep.begin() + std::ptrdiff_t(first), keep.begin() + std::ptrdiff_t(last), 0);
        return true;
    }
    // A given alone in its range stays (keep holds 1 already).
    if (last - first == 1)
        return true;
    const std::size_t middle = first + (last - first) / 2;
    for (int half = 0; half < 2; ++half) {
        const std::size_t mark = board.trail.size();
        const std::size_t from = half == 0 ? middle : first;
        const std::size_t to = half == 0 ? last : middle;
        board.steps += static_cast<std::int64_t>(to - from);
        for (std::size_t i = from; i < to; ++i)
            if ((half == 0 || keep[i]) && board.cells[std::size_t(givens[i])] == unknown)
                set_cell(board, std::size_t(givens[i]), filled);
        const Flow flow = propagate(board);
        assert(flow != Flow::contradiction);
        if (flow == Flow::out_of_steps) {
            undo(board, mark);
            finder.spent = true;
            return false;
        }
        const bool done = half == 0 ? thin_range(finder, givens, first, middle, keep)
                                    : thin_range(finder, givens, middle, last, keep);
        undo(board, mark);
        if (!done)
            return false;
    }
    return true;
}

// Drops, in the order given, each given whose removal still lets line logic
// fix every cell (see thin_range). givens must solve the puzzle. Returns
// false when the bound ran out: the givens decided by then are dropped or
// kept and the others all kept, which still solves it (each decision keeps
// the givens kept before and all after enough).
bool thin(Finder& finder, std::vector<std::int32_t>& givens)
{
    if (givens.empty())
        return true;
    Board& board = finder.board;
    undo(board, finder.root);
    // The givens the local test shows to be needed are kept, and stay set
    // while the others are judged: the test holds whatever other givens are
    // dropped, so the decisions are those of judging every given in order.
    std::vector<std::int32_t>& tested = finder.tested;
    tested.clear();
    for (std::int32_t cell : givens)
        set_cell(board, std::size_t(cell), filled);
    Flow flow = propagate(board);
    assert(flow != Flow::contradiction);
    if (flow == Flow::ok) {
        assert(board.unknown_count == 0);
        for (std::int32_t cell : givens)
            finder.is_given[std::size_t(cell)] = 1;
        for (std::int32_t cell : givens)
            if (!needed_locally(finder, std::size_t(cell)))
                tested.push_back(cell);
        for (std::int32_t cell : givens)
            finder.is_given[std::size_t(cell)] = 0;
    } else {
        tested = givens;
    }
    undo(board, finder.root);
    std::size_t next = 0;
    for (std::int32_t cell : givens) {
        if (next < tested.size() && tested[next] == cell)
            ++next;
        else
            set_cell(board, std::size_t(cell), filled);
    }
    std::vector<std::uint8_t>& keep = finder.keep;
    keep.assign(tested.size(), 1);
    bool done = true;
    if (!tested.empty()) {
        flow = propagate(board);
        assert(flow != Flow::contradiction);
        if (flow == Flow::out_of_steps) {
            finder.spent = true;
            done = false;
        } else {
            done = thin_range(finder, tested, 0, tested.size(), keep);
        }
    }
    undo(board, finder.root);
    std::vector<std::int32_t>& kept = finder.kept;
    kept.clear();
    next = 0;
    for (std::int32_t cell : givens) {
        if (next < tested.size() && tested[next] == cell) {
            if (keep[next])
                kept.push_back(cell);
            ++next;
        } else {
            kept.push_back(cell);
        }
    }
    givens.swap(kept);
    return done;
}

// The search for a swap of two givens, a and b, for one cell: the givens
// but a, and the trials of each pair's replacements.
struct Swap {
    std::int32_t a = -1;        // the given left out of others
    std::size_t a_index = 0;    // its place among the givens
    std::int32_t b = -1;        // with the replacement found: the other given
    std::int32_t cell = -1;     // the replacement, or -1
};

// Runs visit on the left half of givens[first, last) with the right
// half's givens set and propagated, then, unless found() says to stop, on
// the right half with the left half's set: so each given is set about
// log2(count) times, each time on a state close to a full one. On entry
// the board holds the givens outside the range; it is left so. Returns
// false when the bound ran out.
template <typename Found, typename Visit>
bool on_halves(Finder& finder, const std::vector<std::int32_t>& givens, std::size_t first, std::size_t last,
               Found found, Visit visit)
{
    Board& board = finder.board;
    const std::size_t middle = first + (last - first) / 2;
    for (int half = 0; half < 2 && !found(); ++half) {
        const std::size_t mark = board.trail.size();
        const std::size_t from = half == 0 ? middle : first;
        const std::size_t to = half == 0 ? last : middle;
        board.steps += static_cast<std::int64_t>(to - from);
        for (std::size_t i = from; i < to; ++i)
            if (board.cells[std::size_t(givens[i])] == unknown)
                set_cell(board, std::size_t(givens[i]), filled);
        const Flow flow = propagate(board);
        assert(flow != Flow::contradiction);
        const bool done = flow == Flow::ok && (half == 0 ? visit(first, middle) : visit(middle, last));
        undo(board, mark);
        if (!done) {
            finder.spent = true;
            return false;
        }
    }
    return true;
}

// Bits of the filled cells that line logic leaves open without a given,
// every other one known (open_without): none of the others' trades has a
// replacement outside them, since line logic with it and without a knows
// at most what it knows from every given but a with it, which is all it
// knows without a when the cell is known there already. They are kept
// while they take at most 16 MB.
constexpr std::size_t most_open_bytes = std::size_t(16) << 20;

// Of those cells, the ones that replace the given alone: line logic fixes
// every cell from them and every other given. A cell that replaces a pair
// of givens replaces each of the two alone (line logic knows no less from
// more known cells), so only cells of both pairs' sets are tried, and a pair
// whose sets have none in common is passed over. A given that leaves more
// than this many filled cells open is not tried cell by cell: all of them
// stand as its replacements; nor are any given's when there are only two
// (their one pair tries fewer cells than that would), or when the two sets
// of every given would take more than most_open_bytes: the open cells then
// stand for them.
constexpr std::size_t most_replacement_trials = swap_trials;

const std::uint64_t* replacing_bits(const Finder& finder, std::size_t given)
{
    const std::vector<std::uint64_t>& bits = finder.replacements_tried ? finder.replacing : finder.open_without;
    return bits.data() + given * finder.open_words;
}

// After a trial of the cell at the trail's mark that left some cell
// unknown: tags every other filled cell it fixed as no replacement either,
// line logic knowing no more from any of them than from the cell tried.
void rule_out_fixed(Finder& finder, std::size_t mark, std::vector<std::int32_t>& tags, std::int32_t tag)
{
    Board& board = finder.board;
    board.steps += static_cast<std::int64_t>(board.trail.size() - mark);
    for (std::size_t i = mark + 1; i < board.trail.size(); ++i)
        if (board.guide[std::size_t(board.trail[i])] == filled)
            tags[std::size_t(board.trail[i])] = tag;
}

bool is_open(const std::uint64_t* bits, std::size_t cell)
{
    return (bits[cell / 64] >> (cell % 64) & 1u) != 0;
}

// Notes, for each of givens[first, last), the filled cells left open with
// every other given known, by halving the range as thin_range does. On
// entry the board holds every given outside the range, propagated. Returns
// false when the bound ran out.
bool note_open_without(Finder& finder, const std::vector<std::int32_t>& givens, std::size_t first, std::size_t last)
{
    Board& board = finder.board;
    if (last - first == 1) {
        std::uint64_t* bits = finder.open_without.data() + first * finder.open_words;
        std::fill(bits, bits + finder.open_words, 0);
        board.steps += static_cast<std::int64_t>(finder.cell_total);
        std::size_t open = 0;
        for (std::size_t cell = 0; cell < finder.cell_total; ++cell)
            if (is_candidate(board, cell)) {
                bits[cell / 64] |= std::uint64_t(1) << (cell % 64);
                ++open;
            }
        if (!finder.replacements_tried)
            return true;
        std::uint64_t* replacing = finder.replacing.data() + first * finder.open_words;
        if (open > most_replacement_trials) {
            std::copy(bits, bits + finder.open_words, replacing);
            return true;
        }
        std::fill(replacing, replacing + finder.open_words, 0);
        // A cell that does not replace the given rules out every filled cell
        // its trial fixed: line logic knows no more from any of them.
        const auto leaf = static_cast<std::int32_t>(first);
        for (std::size_t word = 0; word < finder.open_words; ++word)
            for (std::uint64_t left = bits[word]; left != 0; left &= left - 1) {
                const std::size_t cell = word * 64 + std::size_t(std::countr_zero(left));
                if (finder.ruled_out[cell] == leaf)
                    continue;
                const std::size_t mark = board.trail.size();
                if (add_given(finder, cell) < 0)
                    return false;
                if (board.unknown_count == 0)
                    replacing[word] |= std::uint64_t(1) << (cell % 64);
                else
                    rule_out_fixed(finder, mark, finder.ruled_out, leaf);
                undo(board, mark);
            }
        return true;
    }
    return on_halves(
        finder, givens, first, last, [] { return false; },
        [&](std::size_t from, std::size_t to) { return note_open_without(finder, givens, from, to); });
}

// Tries, on the board at line logic's fixed point from every given but a
// and b, the unknown filled cells nearest to them as a replacement of both,
// at most swap_trials of them. Returns false when the bound ran out.
bool try_replacements(Finder& finder, std::int32_t a, std::int32_t b, Swap& swap)
{
    Board& board = finder.board;
    const auto width = std::int32_t(board.width);
    std::vector<Scored>& near = finder.heap;
    near.clear();
    board.steps += static_cast<std::int64_t>(finder.cell_total);
    for (std::size_t cell = 0; cell < finder.cell_total; ++cell) {
        if (!is_candidate(board, cell) || std::int32_t(cell) == a || std::int32_t(cell) == b)
            continue;
        const auto x = std::int32_t(cell) % width;
        const auto y = std::int32_t(cell) / width;
        const std::int32_t to_a = std::abs(x - a % width) + std::abs(y - a / width);
        const std::int32_t to_b = std::abs(x - b % width) + std::abs(y - b / width);
        // Nearest first, then in reading order.
        near.push_back(Scored{-std::min(to_a, to_b), static_cast<std::int32_t>(cell)});
    }
    const std::size_t trials = std::min(near.size(), swap_trials);
    std::partial_sort(near.begin(), near.begin() + std::ptrdiff_t(trials), near.end(),
                      [](const Scored& p, const Scored& q) { return before(q, p); });
    const std::uint64_t* open_a = finder.open_words != 0 ? replacing_bits(finder, swap.a_index) : nullptr;
    const std::uint64_t* open_b = nullptr;
    if (open_a != nullptr) {
        const auto b_index = std::size_t(std::lower_bound(finder.trying.begin(), finder.trying.end(), b) -
                                         finder.trying.begin());
        open_b = replacing_bits(finder, b_index < swap.a_index ? b_index : b_index + 1);
    }
    // A cell that fails rules out every filled cell its trial fixed.
    const std::int32_t pair = ++finder.pairs_tried;
    for (std::size_t i = 0; i < trials; ++i) {
        const auto cell = std::size_t(near[i].cell);
        // A cell that does not replace a alone, or b alone, fails (see
        // most_replacement_trials).
        if (open_a != nullptr && (!is_open(open_a, cell) || !is_open(open_b, cell)))
            continue;
        if (finder.pair_ruled_out[cell] == pair)
            continue;
        const std::size_t mark = board.trail.size();
        if (add_given(finder, cell) < 0)
            return false;
        const bool solved = board.unknown_count == 0;
        if (!solved)
            rule_out_fixed(finder, mark, finder.pair_ruled_out, pair);
        undo(board, mark);
        if (solved) {
            swap.b = b;
            swap.cell = near[i].cell;
            return true;
        }
    }
    return true;
}

// Leaves each of others[first, last) out in turn, with the others known, by
// halving the range as thin_range does, and tries replacements of it and
// swap.a at each. On entry the board holds every given of others outside the
// range, propagated. Returns false when the bound ran out; stops at the
// first replacement found.
bool leave_each_out(Finder& finder, const std::vector<std::int32_t>& others, std::size_t first, std::size_t last,
                    Swap& swap)
{
    // Each pair once: b comes after a.
    if (others[last - 1] < swap.a)
        return true;
    // No other given of the range leaves a filled cell open that a does.
    if (finder.open_words != 0 && finder.pair_count[last] == finder.pair_count[first])
        return true;
    if (last - first == 1)
        return others[first] < swap.a || try_replacements(finder, swap.a, others[first], swap);
    return on_halves(
        finder, others, first, last, [&swap] { return swap.cell >= 0; },
        [&](std::size_t from, std::size_t to) { return leave_each_out(finder, others, from, to, swap); });
}

// Trades two givens for one cell while share steps last: for each pair of
// givens (in reading order), every other given known, the nearest unknown
// filled cells are tried as the replacement of both; when one lets line
// logic fix every cell, the swap is made and the new set thinned again.
// givens must be irreducible, and stay so (a swap is kept only when its
// thinning finished).
void trade_pairs(Finder& finder, std::vector<std::int32_t>& givens, std::int64_t share)
{
    Board& board = finder.board;
    const std::int64_t bound = board.bound;
    board.bound = std::min(bound, board.steps + share);
    std::vector<std::int32_t>& others = finder.trying;
    bool noted = false;   // open_without holds for givens
    finder.pair_ruled_out.assign(finder.cell_total, 0);
    finder.pairs_tried = 0;
    for (std::size_t a = 0; a + 1 < givens.size() && !finder.spent;) {
        const std::size_t words = (finder.cell_total + 63) / 64;
        if (!noted && givens.size() * words * sizeof(std::uint64_t) <= most_open_bytes) {
            finder.open_words = words;
            finder.open_without.resize(givens.size() * words);
            finder.replacements_tried =
                givens.size() > 2 && 2 * givens.size() * words * sizeof(std::uint64_t) <= most_open_bytes;
            finder.replacing.resize(finder.replacements_tried ? givens.size() * words : 0);
            finder.ruled_out.assign(finder.replacements_tried ? finder.cell_total : 0, -1);
            undo(board, finder.root);
            if (!note_open_without(finder, givens, 0, givens.size()))
                break;
        }
        noted = true;
        others.clear();
        for (std::size_t i = 0; i < givens.size(); ++i)
            if (i != a)
                others.push_back(givens[i]);
        Swap swap;
        swap.a = givens[a];
        swap.a_index = a;
        if (finder.open_words != 0) {
            // The others after a that some cell replacing a replaces too.
            const std::uint64_t* open_a = replacing_bits(finder, a);
            finder.pair_count.assign(1, 0);
            board.steps += static_cast<std::int64_t>(others.size() * words);
            for (std::size_t i = 0; i < others.size(); ++i) {
                const std::uint64_t* open_b = replacing_bits(finder, i < a ? i : i + 1);
                bool common = false;
                for (std::size_t w = 0; w < words && !common && i >= a; ++w)
                    common = (open_a[w] & open_b[w]) != 0;
                finder.pair_count.push_back(finder.pair_count.back() + (common ? 1 : 0));
            }
        }
        undo(board, finder.root);
        if (!leave_each_out(finder, others, 0, others.size(), swap))
            break;
        if (swap.cell < 0) {
            ++a;
            continue;
        }
        std::vector<std::int32_t> traded;
        traded.reserve(givens.size());
        for (std::int32_t cell : givens)
            if (cell != swap.a && cell != swap.b)
                traded.push_back(cell);
        traded.insert(std::upper_bound(traded.begin(), traded.end(), swap.cell), swap.cell);
        if (!thin(finder, traded))
            break;
        givens.swap(traded);
        // Every pair was tried against the old set: start again.
        a = 0;
        noted = false;
    }
    board.bound = bound;
    finder.spent = false;
    finder.open_words = 0;
}

// Every filled cell line logic leaves unknown from the current state joins
// the givens.
void add_every_unknown(Finder& finder, std::vector<std::int32_t>& givens)
{
    const Board& board = finder.board;
    for (std::size_t cell = 0; cell < finder.cell_total; ++cell)
        if (is_candidate(board, cell))
            givens.push_back(static_cast<std::int32_t>(cell));
}

std::size_t finder_bytes(const Finder& finder)
{
    return board_bytes(finder.board) + line_cache_bytes(finder.line_cache) + bytes_of(finder.score) +
           bytes_of(finder.reach) + bytes_of(finder.fresh) + bytes_of(finder.fresh_cells) + bytes_of(finder.candidates) +
           bytes_of(finder.passed) + bytes_of(finder.changed_rows) + bytes_of(finder.changed_columns) +
           bytes_of(finder.chosen) + bytes_of(finder.trying) + bytes_of(finder.kept) + bytes_of(finder.keep) +
           bytes_of(finder.heap) + bytes_of(finder.is_given) + bytes_of(finder.tested) +
           bytes_of(finder.opened) + bytes_of(finder.stale) + bytes_of(finder.covered) + bytes_of(finder.cover_score) +
           bytes_of(finder.open_without) + bytes_of(finder.replacing) + bytes_of(finder.ruled_out) + bytes_of(finder.pair_ruled_out) + bytes_of(finder.pair_count);
}

void find_on(Finder& finder, const Nonogram& nonogram, const std::vector<ClueList>& column_clues,
             const std::vector<ClueList>& row_clues, std::int64_t step_bound, LineState* fixed_point, Givens& givens)
{
    Board& board = finder.board;
    prepare_board(board, nonogram.width, nonogram.height, column_clues, row_clues, nonogram.cells.get(),
                  std::numeric_limits<std::int64_t>::max());
    finder.cell_total = board.cells.size();
    // Line logic from the clues runs to its end, as in the check; the bound
    // counts from there. The check may have kept where it ended.
    if (fixed_point != nullptr && fixed_point->saved) {
        take_line_state(*fixed_point, board);
    } else {
        for (std::int32_t line = 0; line < line_count(board); ++line)
            enqueue(board, line);
        const Flow logic = propagate(board);
        assert(logic == Flow::ok);
    }
    if (board.unknown_count == 0)
        return;
    finder.root = board.trail.size();
    // Trials on short lines solve the same lines in the same states again
    // and again.
    if (std::max(board.width, board.height) <= cached_line_most) {
        prepare_line_cache(finder.line_cache, std::max(board.width, board.height), line_cache_slots(finder.cell_total));
        board.line_cache = &finder.line_cache;
    }
    board.bound = board.steps > std::numeric_limits<std::int64_t>::max() - step_bound ? std::numeric_limits<std::int64_t>::max()
                                                                               : board.steps + step_bound;

    finder.score.assign(finder.cell_total, 0);
    finder.reach.assign(finder.cell_total, Reach{});
    finder.fresh.assign(finder.cell_total, 0);
    finder.passed.assign(finder.cell_total, -1);
    finder.is_given.assign(finder.cell_total, 0);
    // Only exact choices read what trials of their round covered.
    if (board.unknown_count <= exact_greedy_cells) {
        finder.covered.assign(finder.cell_total, -1);
        finder.cover_score.assign(finder.cell_total, 0);
    }
    finder.changed_rows.assign(std::size_t(board.height) + 1, 0);
    finder.changed_columns.assign(std::size_t(board.width) + 1, 0);

    std::vector<std::int32_t>& cells = givens.cells;
    const std::int64_t start = board.steps;
    const std::int64_t greedy_share = step_bound / 2;
    givens.bound_spent = true;
    if (!choose_greedily(finder, greedy_share, 0, true)) {
        cells = finder.chosen;
        add_every_unknown(finder, cells);
        givens.irreducible = false;
    } else {
        cells = finder.chosen;
        std::sort(cells.begin(), cells.end());
        givens.irreducible = thin(finder, cells);
        // Chosen exactly and thinned in reading order: the plain greedy
        // method's givens.
        givens.bound_spent = !givens.irreducible || finder.exact_choices < finder.chosen.size();
        // Where the lazy choices took over from the exact ones, the exact
        // choices go on from where they stopped with what is left of the
        // bound, when that covers as many again as the lazy ones made at the
        // exact ones' cost so far (a round costs less as cells get fixed);
        // the smaller set is kept.
        const std::int64_t left = board.bound - board.steps;
        const auto lazy_choices = static_cast<std::int64_t>(finder.chosen.size() - finder.exact_choices);
        const auto exact_choices = static_cast<std::int64_t>(finder.exact_choices);
        if (givens.bound_spent && givens.irreducible && exact_choices != 0 &&
            finder.exact_steps / exact_choices <= left / std::max<std::int64_t>(1, lazy_choices) &&
            choose_greedily(finder, left, finder.exact_choices, false)) {
            std::vector<std::int32_t> exact = finder.chosen;
            std::sort(exact.begin(), exact.end());
            if (thin(finder, exact)) {
                givens.bound_spent = false;
                if (exact.size() < cells.size())
                    cells.swap(exact);
            }
            finder.spent = false;
        }
        // Trades only ever take givens away.
        if (givens.irreducible) {
            const std::int64_t used = board.steps - start;
            trade_pairs(finder, cells,
                        std::min(board.bound - board.steps, std::clamp(used, swap_least_share, swap_most_share)));
        }
    }
    std::sort(cells.begin(), cells.end());
}

} // namespace

std::int64_t givens_bound(std::int32_t width, std::int32_t height)
{
    assert(width > 0 && height > 0);
    const std::int64_t cells = std::int64_t(width) * std::int64_t(height);
    return std::clamp(cells * givens_steps_per_cell, least_givens_bound, most_givens_bound);
}

Givens find_givens(const Nonogram& nonogram)
{
    return find_givens(nonogram, givens_bound(nonogram.width, nonogram.height));
}

namespace {

Givens find_from(const Nonogram& nonogram, std::int64_t step_bound, LineState* fixed_point)
{
    assert(nonogram.width > 0 && nonogram.height > 0 && nonogram.cells);
    assert(step_bound >= 0);
    std::vector<ClueList> column_clues;
    std::vector<ClueList> row_clues;
    compute_clues(nonogram, column_clues, row_clues);
    const std::size_t clues_memory = clue_bytes(column_clues, row_clues);
    Givens givens;
    // Threads for line logic's large batches of lines, as in the check.
    LineWorkers workers;
    workers.most = line_worker_count();
    Finder finder;
    finder.board.workers = &workers;
    find_on(finder, nonogram, column_clues, row_clues, step_bound, fixed_point, givens);
    givens.steps = finder.board.steps;
    givens.memory_bytes = clues_memory + finder_bytes(finder) + line_workers_bytes(workers) + bytes_of(givens.cells);
    return givens;
}

} // namespace

Givens find_givens(const Nonogram& nonogram, std::int64_t step_bound)
{
    return find_from(nonogram, step_bound, nullptr);
}

Givens find_givens(const Nonogram& nonogram, std::int64_t step_bound, LineState& fixed_point)
{
    return find_from(nonogram, step_bound, &fixed_point);
}

Givens find_givens(const Nonogram& nonogram, LineState& fixed_point)
{
    return find_from(nonogram, givens_bound(nonogram.width, nonogram.height), &fixed_point);
}

} // namespace solve

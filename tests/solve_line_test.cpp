// The line deduction against every arrangement of short lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "solve/line_solver.h"
#include "solve/short_line.h"

namespace {

using Clue = std::vector<std::int32_t>;

// The runs of a line of length cells, cell i filled when filled(i).
template <typename Filled>
Clue runs_where(int length, Filled filled)
{
    Clue clue;
    int run = 0;
    for (int i = 0; i <= length; ++i) {
        if (i < length && filled(i)) {
            ++run;
        } else if (run != 0) {
            clue.push_back(run);
            run = 0;
        }
    }
    return clue;
}

Clue runs_of(unsigned mask, int length)
{
    return runs_where(length, [mask](int i) { return (mask >> i & 1u) != 0; });
}

} // namespace

// Every partly known line of up to 8 cells, with every clue that some line
// of that length has and a few that none has: the solver must fix exactly
// the cells on which all agreeing arrangements agree, and refuse (changing
// nothing) when none agrees.
TEST(SolveLine, MatchesEveryArrangementOfShortLines)
{
    solve::LineScratch scratch;
    solve::reserve_line_scratch(scratch, 8);
    std::int64_t steps = 0;
    for (int length = 0; length <= 8; ++length) {
        std::map<Clue, std::vector<unsigned>> arrangements;
        for (unsigned mask = 0; mask < (1u << length); ++mask)
            arrangements[runs_of(mask, length)].push_back(mask);
        arrangements[Clue{length + 1}];
        arrangements[Clue(static_cast<std::size_t>(length / 2 + 1), 1)];
        arrangements[Clue{0}];
        unsigned states = 1;
        for (int i = 0; i < length; ++i)
            states *= 3;
        for (const auto& [clue, lines] : arrangements) {
            for (unsigned state = 0; state < states; ++state) {
                std::vector<std::uint8_t> cells(static_cast<std::size_t>(length));
                for (unsigned s = state, i = 0; i < unsigned(length); ++i, s /= 3)
                    cells[i] = static_cast<std::uint8_t>(s % 3);   // unknown, empty, filled
                // Brute force: what every agreeing arrangement has in each cell.
                std::vector<int> seen(static_cast<std::size_t>(length), 0);   // bit 1 empty, bit 2 filled
                bool any = false;
                for (unsigned line : lines) {
                    bool agrees = true;
                    for (int i = 0; i < length && agrees; ++i) {
                        const std::uint8_t value = (line >> i & 1u) ? solve::filled : solve::empty;
                        agrees = cells[i] == solve::unknown || cells[i] == value;
                    }
                    if (!agrees)
                        continue;
                    any = true;
                    for (int i = 0; i < length; ++i)
                        seen[i] |= (line >> i & 1u) ? 2 : 1;
                }
                std::vector<std::uint8_t> expected = cells;
                if (any)
                    for (int i = 0; i < length; ++i)
                        expected[i] = seen[i] == 3 ? solve::unknown : static_cast<std::uint8_t>(seen[i]);
                std::vector<std::uint8_t> solved = cells;
                const bool ok = solve::solve_line(clue.data(), static_cast<std::int32_t>(clue.size()), solved.data(),
                                                  length, scratch, steps);
                ASSERT_EQ(ok, any) << "length " << length << " state " << state << " clue size " << clue.size();
                ASSERT_EQ(solved, expected) << "length " << length << " state " << state;
            }
        }
    }
    EXPECT_GT(steps, 0);
}

// One scratch sized for long lines serves shorter ones, and long clues with
// no slack at all are fixed entirely.
TEST(SolveLine, LongLinesWithoutSlackAreFixed)
{
    solve::LineScratch scratch;
    solve::reserve_line_scratch(scratch, 999);
    std::int64_t steps = 0;
    const Clue alternate(500, 1);
    std::vector<std::uint8_t> cells(999, solve::unknown);
    ASSERT_TRUE(solve::solve_line(alternate.data(), 500, cells.data(), 999, scratch, steps));
    for (int i = 0; i < 999; ++i)
        ASSERT_EQ(cells[i], i % 2 == 0 ? solve::filled : solve::empty) << i;
    std::vector<std::uint8_t> too_short(998, solve::unknown);
    EXPECT_FALSE(solve::solve_line(alternate.data(), 500, too_short.data(), 998, scratch, steps));
    EXPECT_EQ(too_short, std::vector<std::uint8_t>(998, solve::unknown));
}

namespace {

// The plain deduction, O(runs x cells), for lines too long to enumerate:
// prefix[j][i] when cells [0, i) hold runs 0..j-1 exactly, suffix[j][i]
// when cells [i, n) hold runs j..k-1 exactly. Returns false when no
// arrangement agrees.
bool plain_deduction(const Clue& clue, std::vector<std::uint8_t>& cells)
{
    const std::size_t n = cells.size();
    const std::size_t k = clue.size();
    auto run_fits = [&](std::size_t from, std::size_t run) {
        for (std::size_t i = from; i < from + run; ++i)
            if (cells[i] == solve::empty)
                return false;
        return true;
    };
    auto may_empty = [&](std::size_t i) { return cells[i] != solve::filled; };
    std::vector<std::vector<bool>> prefix(k + 1, std::vector<bool>(n + 1));
    std::vector<std::vector<bool>> suffix(k + 2, std::vector<bool>(n + 2));
    prefix[0][0] = true;
    for (std::size_t j = 0; j <= k; ++j)
        for (std::size_t i = 1; i <= n; ++i) {
            bool fits = may_empty(i - 1) && prefix[j][i - 1];
            if (j > 0 && i >= std::size_t(clue[j - 1])) {
                const std::size_t start = i - std::size_t(clue[j - 1]);
                fits = fits || (run_fits(start, std::size_t(clue[j - 1])) &&
                                (start == 0 ? j == 1 : may_empty(start - 1) && prefix[j - 1][start - 1]));
            }
            prefix[j][i] = fits;
        }
    suffix[k][n] = true;
    for (std::size_t j = k + 1; j-- > 0;)
        for (std::size_t i = n; i-- > 0;) {
            bool fits = may_empty(i) && suffix[j][i + 1];
            if (j < k && i + std::size_t(clue[j]) <= n) {
                const std::size_t end = i + std::size_t(clue[j]);
                fits = fits || (run_fits(i, std::size_t(clue[j])) &&
                                (end == n ? j + 1 == k : may_empty(end) && suffix[j + 1][end + 1]));
            }
            suffix[j][i] = fits;
        }
    if (!prefix[k][n])
        return false;
    std::vector<std::uint8_t> result = cells;
    for (std::size_t c = 0; c < n; ++c) {
        if (cells[c] != solve::unknown)
            continue;
        bool can_empty = false;
        for (std::size_t j = 0; j <= k && !can_empty; ++j)
            can_empty = prefix[j][c] && suffix[j][c + 1];
        bool can_fill = false;
        for (std::size_t j = 0; j < k && !can_fill; ++j) {
            const std::size_t run = std::size_t(clue[j]);
            for (std::size_t start = c + 1 >= run ? c + 1 - run : 0; start <= c && !can_fill; ++start) {
                const std::size_t end = start + run;
                can_fill = end <= n && run_fits(start, run) &&
                           (start == 0 ? j == 0 : may_empty(start - 1) && prefix[j][start - 1]) &&
                           (end == n ? j + 1 == k : may_empty(end) && suffix[j + 1][end + 1]);
            }
        }
        if (!can_empty)
            result[c] = solve::filled;
        else if (!can_fill)
            result[c] = solve::empty;
    }
    cells = result;
    return true;
}

std::uint64_t next_random(std::uint64_t& state)
{
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return state >> 33;
}

// A line of alternating stretches of filled and empty cells, each 1 to most
// cells long.
std::vector<std::uint8_t> random_solution(std::uint64_t& state, int length, int most)
{
    std::vector<std::uint8_t> solution(static_cast<std::size_t>(length));
    bool on = next_random(state) % 2;
    for (int i = 0; i < length;) {
        const int stretch = 1 + static_cast<int>(next_random(state) % std::uint64_t(most));
        for (int s = 0; s < stretch && i < length; ++s, ++i)
            solution[i] = on ? solve::filled : solve::empty;
        on = !on;
    }
    return solution;
}

// Turns one cell, drawn at random, against the solution.
void turn_one_against(std::uint64_t& state, const std::vector<std::uint8_t>& solution, std::vector<std::uint8_t>& cells)
{
    const std::size_t at = next_random(state) % solution.size();
    cells[at] = solution[at] == solve::filled ? solve::empty : solve::filled;
}

Clue clue_of(const std::vector<std::uint8_t>& solution)
{
    return runs_where(static_cast<int>(solution.size()),
                      [&solution](int i) { return solution[std::size_t(i)] == solve::filled; });
}

} // namespace

// Lines longer than one word of split points, with windows from none to
// many words, runs longer than 64 cells, known cells scattered or gathered
// at the ends, and known cells that fit no arrangement: the solver agrees
// with the plain deduction on every one.
// Solves cells for clue and checks that the solver gives what the plain
// deduction gives, and leaves the cells as they were when nothing fits;
// counts the lines refused and those with a cell fixed.
void expect_plain_deduction(const Clue& clue, const std::vector<std::uint8_t>& cells, solve::LineScratch& scratch,
                            std::int64_t& steps, int& refused, int& fixed)
{
    std::vector<std::uint8_t> expected = cells;
    const bool any = plain_deduction(clue, expected);
    std::vector<std::uint8_t> solved = cells;
    const bool ok = solve::solve_line(clue.data(), static_cast<std::int32_t>(clue.size()), solved.data(),
                                      static_cast<std::int32_t>(cells.size()), scratch, steps);
    ASSERT_EQ(ok, any);
    ASSERT_EQ(solved, ok ? expected : cells);
    refused += !ok;
    fixed += ok && solved != cells;
}

TEST(SolveLine, MatchesThePlainDeductionOnLongLines)
{
    solve::LineScratch scratch;
    solve::reserve_line_scratch(scratch, 300);
    std::int64_t steps = 0;
    std::uint64_t state = 13;
    int refused = 0;
    int fixed = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        const int length = 60 + static_cast<int>(next_random(state) % 241);
        // Runs drawn from a random solution: dense, sparse or long.
        const int kind = trial % 3;
        const std::vector<std::uint8_t> solution = random_solution(state, length, kind == 0 ? 4 : kind == 1 ? 12 : 90);
        const Clue clue = clue_of(solution);
        // Known cells: a share of the solution's, or ends known, and now and
        // then one cell turned against the solution.
        std::vector<std::uint8_t> cells(static_cast<std::size_t>(length), solve::unknown);
        const int share = static_cast<int>(next_random(state) % 40);
        const int ends = trial % 5 == 0 ? static_cast<int>(next_random(state) % (length / 3)) : 0;
        for (int i = 0; i < length; ++i)
            if (static_cast<int>(next_random(state) % 100) < share || i < ends || i >= length - ends)
                cells[i] = solution[i];
        if (trial % 7 == 0)
            turn_one_against(state, solution, cells);
        SCOPED_TRACE("trial " + std::to_string(trial));
        expect_plain_deduction(clue, cells, scratch, steps, refused, fixed);
        if (HasFatalFailure())
            return;
    }
    // The cases are not all of one kind.
    EXPECT_GT(refused, 50);
    EXPECT_GT(fixed, 1000);
}

// Lines of published puzzles' lengths, 1 to 140 cells, whose split points
// fit one or two words (up to 62 and 126 cells) or just do not: the word
// solver, alone and behind solve_line's reading of known ends, agrees with
// the plain deduction, dense and sparse clues, scattered known cells and
// cells turned against the solution alike.
TEST(SolveLine, ShortLinesMatchThePlainDeduction)
{
    solve::LineScratch scratch;
    solve::reserve_line_scratch(scratch, 140);
    std::int64_t steps = 0;
    std::uint64_t state = 41;
    int refused = 0;
    int fixed = 0;
    for (int trial = 0; trial < 6000; ++trial) {
        const int edges[] = {1, 2, 61, 62, 63, 64, 65, 125, 126, 127, 128};
        const int length = trial % 3 == 0 ? edges[trial / 3 % std::size(edges)]
                                          : 1 + static_cast<int>(next_random(state) % 140);
        const int most = trial % 4 == 0 ? 2 : trial % 4 == 1 ? 4 : trial % 4 == 2 ? 9 : 60;
        const std::vector<std::uint8_t> solution = random_solution(state, length, most);
        const Clue clue = clue_of(solution);
        std::vector<std::uint8_t> cells(static_cast<std::size_t>(length), solve::unknown);
        const int share = static_cast<int>(next_random(state) % 60);
        for (int i = 0; i < length; ++i)
            if (static_cast<int>(next_random(state) % 100) < share)
                cells[i] = solution[i];
        if (trial % 6 == 0)
            turn_one_against(state, solution, cells);
        SCOPED_TRACE("trial " + std::to_string(trial) + ", length " + std::to_string(length));
        if (length <= solve::short_line_most()) {
            std::vector<std::uint8_t> expected = cells;
            const bool any = plain_deduction(clue, expected);
            std::vector<std::uint8_t> solved = cells;
            ASSERT_EQ(solve::solve_short(clue.data(), static_cast<std::int32_t>(clue.size()), solved.data(), length),
                      any);
            ASSERT_EQ(solved, any ? expected : cells);
        }
        expect_plain_deduction(clue, cells, scratch, steps, refused, fixed);
        if (HasFatalFailure())
            return;
    }
    EXPECT_GT(refused, 300);
    EXPECT_GT(fixed, 2000);
}

// Known cells in a few clusters with long unknown stretches between them,
// on lines with little slack and with much: inside a stretch the solver
// takes windows over from the run before instead of computing them, and
// must still agree with the plain deduction next to the clusters, across
// them and at the line's ends.
TEST(SolveLine, MatchesThePlainDeductionAcrossUnknownStretches)
{
    solve::LineScratch scratch;
    solve::reserve_line_scratch(scratch, 400);
    std::int64_t steps = 0;
    std::uint64_t state = 29;
    int refused = 0;
    int fixed = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        const int length = 70 + static_cast<int>(next_random(state) % 331);
        // Short stretches give little slack, mixed ones more.
        const int most = trial % 4 == 0 ? 2 : trial % 4 == 1 ? 3 : trial % 4 == 2 ? 6 : 40;
        const std::vector<std::uint8_t> solution = random_solution(state, length, most);
        const Clue clue = clue_of(solution);
        std::vector<std::uint8_t> cells(static_cast<std::size_t>(length), solve::unknown);
        const int clusters = static_cast<int>(next_random(state) % 5);
        for (int c = 0; c < clusters; ++c) {
            const int width = 1 + static_cast<int>(next_random(state) % 40);
            const int from = static_cast<int>(next_random(state) % std::uint64_t(length));
            const int density = 30 + static_cast<int>(next_random(state) % 71);
            for (int i = from; i < std::min(length, from + width); ++i)
                if (static_cast<int>(next_random(state) % 100) < density)
                    cells[i] = solution[i];
        }
        if (trial % 5 == 0)
            turn_one_against(state, solution, cells);
        SCOPED_TRACE("trial " + std::to_string(trial));
        expect_plain_deduction(clue, cells, scratch, steps, refused, fixed);
        if (HasFatalFailure())
            return;
    }
    EXPECT_GT(refused, 30);
    EXPECT_GT(fixed, 1000);
}

// A line solved again and again as its cells become known, from its ends
// inwards or anywhere, with what one solve read of its known ends handed to
// the next: every solve gives what a solve from scratch gives, up to a cell
// that fits no arrangement. The cells the solves fix are not kept, so that
// a cell revealed against the solution can contradict them.
TEST(SolveLine, KeptEndsGiveWhatAFreshSolveGives)
{
    solve::LineScratch scratch;
    solve::reserve_line_scratch(scratch, 300);
    std::int64_t steps = 0;
    std::uint64_t state = 41;
    int refused = 0;
    int kept_ends = 0;
    for (int trial = 0; trial < 400; ++trial) {
        const int length = 1 + static_cast<int>(next_random(state) % 300);
        const std::vector<std::uint8_t> solution = random_solution(state, length, trial % 2 == 0 ? 3 : 20);
        const Clue clue = clue_of(solution);
        std::vector<std::int32_t> starts(clue.size() + 1);
        solve::LineClue prepared;
        ASSERT_TRUE(solve::prepare_line_clue(clue.data(), static_cast<std::int32_t>(clue.size()), starts.data(),
                                             prepared));
        // Cells revealed in turn from both ends, or in a random order.
        std::vector<int> order;
        for (int i = 0, j = length - 1; i <= j; ++i, --j) {
            order.push_back(i);
            if (j != i)
                order.push_back(j);
        }
        if (trial % 3 == 0)
            for (std::size_t i = order.size(); i > 1; --i)
                std::swap(order[i - 1], order[next_random(state) % i]);
        // Now and then the last cell revealed is against the solution.
        const bool wrong_last = trial % 4 == 0;
        std::vector<std::uint8_t> cells(static_cast<std::size_t>(length), solve::unknown);
        solve::LineEnds ends;
        // One solve both ways: fresh, and with the ends kept, which are
        // neither read nor written (they hold anything here, and only the
        // cells between them are compared). False when no arrangement fits.
        const auto solve_both = [&](std::size_t step) {
            std::vector<std::uint8_t> fresh = cells;
            const bool fresh_ok = solve::solve_line(prepared, fresh.data(), length, scratch, steps);
            std::vector<std::uint8_t> again = cells;
            const int low = ends.right >= 0 ? ends.left : 0;
            const int high = ends.right >= 0 ? ends.right : length;
            kept_ends += low + (length - high) > 0;
            for (int i = 0; i < length; ++i)
                if (i < low || i >= high)
                    again[std::size_t(i)] = static_cast<std::uint8_t>(3 + i % 5);
            const bool again_ok = solve::solve_line(prepared, again.data(), length, scratch, steps, &ends);
            EXPECT_EQ(again_ok, fresh_ok) << "trial " << trial << " step " << step;
            for (int i = 0; i < length; ++i)
                EXPECT_EQ(again[std::size_t(i)], i < low || i >= high ? 3 + i % 5 : fresh[std::size_t(i)])
                    << "trial " << trial << " step " << step << " cell " << i;
            return fresh_ok;
        };
        bool ok = true;
        for (std::size_t step = 0; step < order.size() && ok; step += 1 + next_random(state) % 4) {
            const std::size_t at = std::size_t(order[step]);
            if (cells[at] != solve::unknown)
                continue;
            cells[at] = solution[at];
            if (wrong_last && step + 4 >= order.size())
                cells[at] = solution[at] == solve::filled ? solve::empty : solve::filled;
            ok = solve_both(step);
        }
        // Then every cell known.
        if (ok) {
            for (std::size_t i = 0; i < cells.size(); ++i)
                if (cells[i] == solve::unknown)
                    cells[i] = solution[i];
            ok = solve_both(order.size());
        }
        refused += !ok;
        if (HasFailure())
            return;
    }
    EXPECT_GT(refused, 20);
    EXPECT_GT(kept_ends, 1000);
}

namespace {

// A line's kept windows, with their own buffers.
struct KeptLine {
    std::vector<std::uint64_t> rows;
    std::vector<std::int32_t> splits;
    std::vector<std::uint8_t> cells;
    solve::LineMemory memory;

    KeptLine(const solve::LineClue& clue, int length)
        : rows(solve::line_memory_words(clue, length) + 1), splits(2 * std::size_t(clue.count) + 2),
          cells(std::size_t(length) + 1)
    {
        memory = solve::LineMemory{rows.data(), splits.data(), cells.data(), false};
    }
    KeptLine(const KeptLine& other) : rows(other.rows), splits(other.splits), cells(other.cells)
    {
        memory = solve::LineMemory{rows.data(), splits.data(), cells.data(), other.memory.kept};
    }
    KeptLine& operator=(const KeptLine&) = delete;
};

} // namespace

// Every line of up to 8 cells at its fixed point, solved from its kept
// windows after each of its unknown cells is set either way: the solve
// must give what a fresh one gives; and the windows it keeps must serve the
// next solve, after a second cell is set, refusing where a fresh solve
// refuses.
TEST(SolveLineAgain, MatchesAFreshSolveAfterEveryChangeOfShortLines)
{
    solve::LineScratch scratch;
    solve::reserve_line_scratch(scratch, 8);
    std::int64_t steps = 0;
    int solved_again = 0;
    int refused = 0;
    for (int length = 1; length <= 8; ++length) {
        std::map<Clue, int> clues;
        for (unsigned mask = 0; mask < (1u << length); ++mask)
            clues[runs_of(mask, length)];
        unsigned states = 1;
        for (int i = 0; i < length; ++i)
            states *= 3;
        for (const auto& entry : clues) {
            const Clue& clue = entry.first;
            std::vector<std::int32_t> starts(clue.size() + 1);
            solve::LineClue prepared;
            ASSERT_TRUE(solve::prepare_line_clue(clue.data(), std::int32_t(clue.size()), starts.data(), prepared));
            for (unsigned state = 0; state < states; ++state) {
                std::vector<std::uint8_t> cells(static_cast<std::size_t>(length));
                for (unsigned s = state, i = 0; i < unsigned(length); ++i, s /= 3)
                    cells[i] = static_cast<std::uint8_t>(s % 3);
                std::vector<std::uint8_t> fixed_point = cells;
                if (!solve::solve_line(prepared, fixed_point.data(), length, scratch, steps) || fixed_point != cells)
                    continue;
                KeptLine first(prepared, length);
                std::vector<std::uint8_t> kept_cells = cells;
                ASSERT_TRUE(solve::solve_line_again(prepared, kept_cells.data(), length, first.memory, scratch, steps));
                ASSERT_EQ(kept_cells, cells);
                for (int at = 0; at < length; ++at) {
                    if (cells[std::size_t(at)] != solve::unknown)
                        continue;
                    for (const std::uint8_t value : {solve::empty, solve::filled}) {
                        KeptLine line(first);
                        std::vector<std::uint8_t> again = cells;
                        again[std::size_t(at)] = value;
                        std::vector<std::uint8_t> fresh = again;
                        const bool fresh_ok = solve::solve_line(prepared, fresh.data(), length, scratch, steps);
                        const bool again_ok =
                            solve::solve_line_again(prepared, again.data(), length, line.memory, scratch, steps);
                        ASSERT_EQ(again_ok, fresh_ok) << "length " << length << " state " << state << " cell " << at;
                        ASSERT_EQ(line.memory.kept, again_ok);
                        ASSERT_TRUE(again_ok);   // at a fixed point either value fits
                        ASSERT_EQ(again, fresh) << "length " << length << " state " << state << " cell " << at;
                        ++solved_again;
                        // Two more cells at once, the first unknown one and
                        // the last, the same way, solved from the windows this
                        // solve kept.
                        int first_open = 0;
                        while (first_open < length && again[std::size_t(first_open)] != solve::unknown)
                            ++first_open;
                        int last_open = length - 1;
                        while (last_open > first_open && again[std::size_t(last_open)] != solve::unknown)
                            --last_open;
                        if (last_open <= first_open)
                            continue;
                        KeptLine second(line);
                        std::vector<std::uint8_t> twice = again;
                        twice[std::size_t(first_open)] = value;
                        twice[std::size_t(last_open)] = value;
                        std::vector<std::uint8_t> fresh_twice = twice;
                        const bool ok = solve::solve_line(prepared, fresh_twice.data(), length, scratch, steps);
                        ASSERT_EQ(solve::solve_line_again(prepared, twice.data(), length, second.memory, scratch, steps),
                                  ok)
                            << "length " << length << " state " << state << " cell " << at;
                        refused += !ok;
                        if (ok) {
                            ASSERT_EQ(twice, fresh_twice) << "length " << length << " state " << state << " cell " << at;
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(solved_again, 10000);
    EXPECT_GT(refused, 1000);
}

// Long lines solved again and again from their kept windows as cells become
// known a few at a time, scattered or in one place, each solve against a
// fresh one on the same cells; the cells a solve fixes stay, as on the
// board. Now and then a cell set against the solution ends the line with a
// refusal, after which nothing is kept.
TEST(SolveLineAgain, MatchesAFreshSolveAsLongLinesFillIn)
{
    solve::LineScratch scratch;
    solve::reserve_line_scratch(scratch, 400);
    std::int64_t steps = 0;
    std::uint64_t state = 57;
    int refused = 0;
    int solves = 0;
    int fixed = 0;
    for (int trial = 0; trial < 600; ++trial) {
        const int length = 1 + static_cast<int>(next_random(state) % 400);
        const int kind = trial % 4;
        const std::vector<std::uint8_t> solution =
            random_solution(state, length, kind == 0 ? 2 : kind == 1 ? 4 : kind == 2 ? 12 : 90);
        const Clue clue = clue_of(solution);
        std::vector<std::int32_t> starts(clue.size() + 1);
        solve::LineClue prepared;
        ASSERT_TRUE(solve::prepare_line_clue(clue.data(), std::int32_t(clue.size()), starts.data(), prepared));
        KeptLine line(prepared, length);
        std::vector<std::uint8_t> cells(static_cast<std::size_t>(length), solve::unknown);
        const bool wrong_once = trial % 3 == 0;
        for (int round = 0; round < 200; ++round) {
            if (round > 0) {
                // One to five cells, near one another or anywhere.
                const int count = 1 + static_cast<int>(next_random(state) % 5);
                const int near = static_cast<int>(next_random(state) % std::uint64_t(length));
                for (int c = 0; c < count; ++c) {
                    const int at = trial % 2 == 0 ? static_cast<int>(next_random(state) % std::uint64_t(length))
                                                  : std::min(length - 1, near + static_cast<int>(next_random(state) % 9));
                    if (cells[std::size_t(at)] != solve::unknown)
                        continue;
                    cells[std::size_t(at)] = solution[std::size_t(at)];
                    if (wrong_once && round == 2 + trial % 7 && c == 0)
                        cells[std::size_t(at)] = solution[std::size_t(at)] == solve::filled ? solve::empty : solve::filled;
                }
            }
            std::vector<std::uint8_t> fresh = cells;
            const bool fresh_ok = solve::solve_line(prepared, fresh.data(), length, scratch, steps);
            std::vector<std::uint8_t> again = cells;
            const bool again_ok = solve::solve_line_again(prepared, again.data(), length, line.memory, scratch, steps);
            ASSERT_EQ(again_ok, fresh_ok) << "trial " << trial << " round " << round;
            ASSERT_EQ(line.memory.kept, again_ok);
            ++solves;
            if (!again_ok) {
                ++refused;
                break;
            }
            ASSERT_EQ(again, fresh) << "trial " << trial << " round " << round;
            fixed += again != cells;
            cells = again;
            if (std::find(cells.begin(), cells.end(), solve::unknown) == cells.end())
                break;
        }
    }
    EXPECT_GT(refused, 20);
    EXPECT_GT(solves, 5000);
    EXPECT_GT(fixed, 2000);
}

// Whether a line keeps its windows, read with the long unknown stretch
// remembered from the call before, against the rule worked out here: no
// 128 unknown cells in a row within [low, high), and at least half of them
// unknown. Lines fill in by a few cells at a time, sometimes in bursts
// that cover the remembered stretch, as their known ends close in.
TEST(WorthKeeping, TheRememberedStretchChangesNothing)
{
    std::uint64_t state = 91;
    int kept = 0;
    int stretched = 0;
    int other = 0;
    for (int trial = 0; trial < 200; ++trial) {
        const int length = 256 + static_cast<int>(next_random(state) % 744);
        std::vector<std::uint8_t> cells(static_cast<std::size_t>(length), solve::unknown);
        std::int32_t remembered = -1;
        int low = 0;
        int high = length;
        while (high - low > 0) {
            std::int32_t longest = 0;
            std::int32_t run = 0;
            std::int32_t open = 0;
            for (int i = low; i < high; ++i) {
                run = cells[std::size_t(i)] == solve::unknown ? run + 1 : 0;
                longest = std::max(longest, run);
                open += cells[std::size_t(i)] == solve::unknown;
            }
            const bool expected = longest < 128 && 2 * open >= high - low;
            ASSERT_EQ(solve::worth_keeping(cells.data(), low, high, remembered), expected)
                << "trial " << trial << " low " << low << " high " << high;
            if (longest >= 128) {
                ++stretched;
                ASSERT_GE(remembered, low);
                ASSERT_LE(remembered + 128, high);
                for (int i = remembered; i < remembered + 128; ++i)
                    ASSERT_EQ(cells[std::size_t(i)], solve::unknown) << "trial " << trial;
            } else {
                (expected ? kept : other) += 1;
            }
            // A few cells anywhere, or a burst of them inside the stretch
            // remembered; now and then an end closes in.
            const int count = 1 + static_cast<int>(next_random(state) % 6);
            for (int c = 0; c < count; ++c) {
                int at = low + static_cast<int>(next_random(state) % std::uint64_t(high - low));
                if (remembered >= 0 && trial % 2 == 0)
                    at = std::min(high - 1, remembered + static_cast<int>(next_random(state) % 140));
                cells[std::size_t(at)] = next_random(state) % 2 ? solve::empty : solve::filled;
            }
            if (next_random(state) % 8 == 0)
                low += static_cast<int>(next_random(state) % 20);
            if (next_random(state) % 8 == 0)
                high -= static_cast<int>(next_random(state) % 20);
            low = std::min(low, high);
        }
    }
    EXPECT_GT(kept, 1000);
    EXPECT_GT(stretched, 500);
    EXPECT_GT(other, 1000);
}

// Line logic on worker threads: the pool's rounds, and propagate sharing
// large batches of lines out, which must come out exactly as on one thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/workers.h"
#include "puzzle/clues.h"
#include "solve/board.h"
#include "solve/check.h"
#include "solve/givens.h"
#include "test_support.h"

namespace {

struct Rounds {
    std::vector<std::int32_t> runs;   // per index: rounds it took part in
};

void count_round(void* context, std::int32_t index)
{
    ++static_cast<Rounds*>(context)->runs[std::size_t(index)];
}

TEST(Workers, EveryIndexRunsOnceARound)
{
    for (const std::int32_t asked : {0, 1, 4}) {
        SCOPED_TRACE(asked);
        workers::Pool* const pool = workers::start(asked);
        const std::int32_t size = workers::size(pool);
        EXPECT_GE(size, 1);
        EXPECT_LE(size, std::max(asked, 1));
        Rounds rounds;
        rounds.runs.assign(std::size_t(size), 0);
        for (int round = 0; round < 200; ++round)
            workers::run(pool, count_round, &rounds);
        for (const std::int32_t runs : rounds.runs)
            EXPECT_EQ(runs, 200);
        workers::stop(pool);
    }
    workers::stop(nullptr);
    EXPECT_GE(workers::hardware_threads(), 1);
}

// A random picture with every fifth row filled: its columns have known
// cells every five cells, and line logic takes dozens of rounds of large
// batches to its fixed point, which leaves many cells open.
fixture::Picture every_kth_row_filled(std::int32_t size, std::size_t k)
{
    fixture::Picture rows = random_picture(size, size, 55);
    for (std::size_t y = 0; y < rows.size(); y += k)
        rows[y] = std::string(std::size_t(size), 'X');
    return rows;
}

fixture::Picture every_fifth_row_filled(std::int32_t size)
{
    return every_kth_row_filled(size, 5);
}

struct Outcome {
    solve::Flow flow = solve::Flow::ok;
    std::int64_t steps = 0;
    std::vector<std::int32_t> trail;
    std::vector<std::uint8_t> cells;
    std::vector<std::uint8_t> by_column;
    std::vector<std::int32_t> differ;
    std::size_t queued = 0;
};

Outcome line_logic(const std::vector<ClueList>& columns, const std::vector<ClueList>& rows, std::int64_t bound,
                   solve::LineWorkers* workers)
{
    solve::Board board;
    board.workers = workers;
    solve::prepare_board(board, std::int32_t(columns.size()), std::int32_t(rows.size()), columns, rows, nullptr,
                         bound);
    for (std::int32_t line = 0; line < solve::line_count(board); ++line)
        solve::enqueue(board, line);
    Outcome outcome;
    outcome.flow = solve::propagate(board);
    outcome.steps = board.steps;
    outcome.trail = board.trail;
    outcome.cells = board.cells;
    outcome.by_column = board.by_column;
    outcome.differ = board.differ;
    outcome.queued = board.queue_count;
    return outcome;
}

// A givens search's trials on a board that remembers its line solves, in a
// cache of many slots and in one of two (where solves keep pushing each
// other out): every trial sets the same cells in the same order in the same
// steps as on a board without one, while some trials are kept as givens and
// the states move on; the cache is used.
TEST(LineCache, TrialsComeOutAsWithout)
{
    const Nonogram record = record_of(random_picture(40, 30, 21, 45));
    std::vector<ClueList> columns;
    std::vector<ClueList> rows;
    compute_clues(record, columns, rows);
    struct Trial {
        std::vector<std::int32_t> set;
        std::int64_t steps = 0;
    };
    auto trials = [&](solve::LineCache* cache) {
        solve::Board board;
        board.line_cache = cache;
        solve::prepare_board(board, 40, 30, columns, rows, record.cells.get(), std::numeric_limits<std::int64_t>::max());
        for (std::int32_t line = 0; line < solve::line_count(board); ++line)
            solve::enqueue(board, line);
        EXPECT_EQ(solve::propagate(board), solve::Flow::ok);
        std::vector<Trial> made;
        for (int pass = 0; pass < 3; ++pass) {
            for (std::size_t cell = 0; cell < board.cells.size(); ++cell) {
                if (board.cells[cell] != solve::unknown || board.guide[cell] != solve::filled)
                    continue;
                const std::size_t mark = board.trail.size();
                const std::int64_t steps = board.steps;
                solve::set_cell(board, cell, solve::filled);
                EXPECT_EQ(solve::propagate(board), solve::Flow::ok);
                made.push_back(Trial{{board.trail.begin() + std::ptrdiff_t(mark), board.trail.end()}, board.steps - steps});
                // Now and then the trial stays, as a given does.
                if (made.size() % 41 != 0)
                    solve::undo(board, mark);
            }
        }
        return made;
    };
    const std::vector<Trial> plain = trials(nullptr);
    ASSERT_GT(plain.size(), 200u);
    for (const auto& [slots, least_found] : {std::pair{std::size_t(4096), 100}, std::pair{std::size_t(2), 10}}) {
        SCOPED_TRACE(slots);
        solve::LineCache cache;
        solve::prepare_line_cache(cache, 40, slots);
        const std::vector<Trial> remembered = trials(&cache);
        ASSERT_EQ(remembered.size(), plain.size());
        for (std::size_t i = 0; i < plain.size(); ++i) {
            ASSERT_EQ(remembered[i].set, plain[i].set) << "trial " << i;
            ASSERT_EQ(remembered[i].steps, plain[i].steps) << "trial " << i;
        }
        EXPECT_GT(cache.found, least_found);
    }
}

// At 200 cells a side every line is solved afresh each time; at 300 the
// long lines keep their windows between solves.
class LineLogicThreads : public ::testing::TestWithParam<std::int32_t> {};

TEST_P(LineLogicThreads, ComeOutAsOneThread)
{
    const std::int32_t size = GetParam();
    const Nonogram record = record_of(every_fifth_row_filled(size));
    std::vector<ClueList> columns;
    std::vector<ClueList> rows;
    compute_clues(record, columns, rows);
    const std::int64_t unbounded = std::numeric_limits<std::int64_t>::max();
    const Outcome whole = line_logic(columns, rows, unbounded, nullptr);
    ASSERT_EQ(whole.flow, solve::Flow::ok);
    ASSERT_GT(whole.trail.size(), 1000u);

    // Clues no picture has: the rows' of the picture with cell (50, 51)
    // changed, the columns' of the picture. Line logic finds that out a few
    // rounds in, in the middle of a batch that the workers solve, after
    // some of its lines have set cells.
    fixture::Picture flipped = every_fifth_row_filled(size);
    char& flip = flipped[51][50];
    flip = flip == 'X' ? '.' : 'X';
    std::vector<ClueList> broken_rows;
    std::vector<ClueList> unused;
    compute_clues(record_of(flipped), unused, broken_rows);
    struct Case {
        const char* name;
        const std::vector<ClueList>* rows;
        std::int64_t bound;
        solve::Flow flow;
    };
    const Case cases[] = {
        {"to the fixed point", &rows, unbounded, solve::Flow::ok},
        {"bound spent half way", &rows, whole.steps / 2, solve::Flow::out_of_steps},
        {"bound spent three quarters of the way", &rows, whole.steps / 4 * 3, solve::Flow::out_of_steps},
        {"contradiction", &broken_rows, unbounded, solve::Flow::contradiction},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome alone = line_logic(columns, *c.rows, c.bound, nullptr);
        ASSERT_EQ(alone.flow, c.flow);
        for (const std::int32_t threads : {2, 5}) {
            SCOPED_TRACE(threads);
            solve::LineWorkers workers;
            workers.most = threads;
            const Outcome shared = line_logic(columns, *c.rows, c.bound, &workers);
            // The batches did go to the workers.
            EXPECT_TRUE(workers.started);
            EXPECT_EQ(workers.max_length, size);
            EXPECT_EQ(shared.flow, alone.flow);
            EXPECT_EQ(shared.steps, alone.steps);
            EXPECT_EQ(shared.trail, alone.trail);
            EXPECT_EQ(shared.cells, alone.cells);
            EXPECT_EQ(shared.by_column, alone.by_column);
            EXPECT_EQ(shared.differ, alone.differ);
            EXPECT_EQ(shared.queued, 0u);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, LineLogicThreads, ::testing::Values(200, 300));

// Line logic to its fixed point with every line solved afresh each time,
// from the board's known cells: false at a contradiction.
bool fresh_fixed_point(const solve::Board& board, std::vector<std::uint8_t>& cells)
{
    cells = board.cells;
    solve::LineScratch scratch;
    solve::reserve_line_scratch(scratch, std::max(board.width, board.height));
    std::int64_t steps = 0;
    std::vector<std::uint8_t> line;
    for (bool changed = true; changed;) {
        changed = false;
        for (std::int32_t index = 0; index < solve::line_count(board); ++index) {
            std::size_t first = 0;
            std::size_t stride = 0;
            std::int32_t length = 0;
            solve::line_shape(board, index, first, stride, length);
            line.resize(std::size_t(length));
            for (std::int32_t i = 0; i < length; ++i)
                line[std::size_t(i)] = cells[first + std::size_t(i) * stride];
            const ClueList& clue = solve::clue_of(board, index);
            if (!solve::solve_line(clue.data(), std::int32_t(clue.size()), line.data(), length, scratch, steps))
                return false;
            for (std::int32_t i = 0; i < length; ++i) {
                std::uint8_t& cell = cells[first + std::size_t(i) * stride];
                changed = changed || cell != line[std::size_t(i)];
                cell = line[std::size_t(i)];
            }
        }
    }
    return true;
}

// On a board whose long lines keep their windows: line logic reaches the
// fixed point of fresh solves; then trials, each a cell set either way or
// a stretch of cells set filled,
// line logic from there (from the kept windows) and the trial undone,
// reach what fresh solves reach from the same cells, contradictions
// included, and after an undo the next trial is as right as the first.
TEST(LineLogicKeptWindows, ReachTheFixedPointOfFreshSolves)
{
    const Nonogram record = record_of(every_fifth_row_filled(300));
    std::vector<ClueList> columns;
    std::vector<ClueList> rows;
    compute_clues(record, columns, rows);
    solve::Board board;
    solve::prepare_board(board, 300, 300, columns, rows, nullptr, std::numeric_limits<std::int64_t>::max());
    for (std::int32_t line = 0; line < solve::line_count(board); ++line)
        solve::enqueue(board, line);
    ASSERT_EQ(solve::propagate(board), solve::Flow::ok);
    ASSERT_NE(std::count(board.kept.begin(), board.kept.end(), 1), 0);
    std::vector<std::uint8_t> expected;
    ASSERT_TRUE(fresh_fixed_point(board, expected));
    ASSERT_EQ(board.cells, expected);
    int contradictions = 0;
    int trials = 0;
    std::vector<std::size_t> open;
    for (std::size_t cell = 0; cell < board.cells.size(); ++cell)
        if (board.cells[cell] == solve::unknown)
            open.push_back(cell);
    ASSERT_GT(open.size(), 40u);
    for (std::size_t at = 0; at < open.size(); at += open.size() / 20) {
        const std::size_t cell = open[at];
        // Filled, empty, and filled with the next 30 open cells as well,
        // which seldom fits.
        for (const int kind : {0, 1, 2}) {
            const std::size_t mark = board.trail.size();
            solve::set_cell(board, cell, kind == 1 ? solve::empty : solve::filled);
            for (std::size_t next = at + 1; kind == 2 && next < std::min(open.size(), at + 31); ++next)
                solve::set_cell(board, open[next], solve::filled);
            std::vector<std::uint8_t> fresh;
            const bool fresh_ok = fresh_fixed_point(board, fresh);
            const solve::Flow flow = solve::propagate(board);
            ASSERT_EQ(flow == solve::Flow::ok, fresh_ok) << "cell " << cell;
            if (fresh_ok) {
                ASSERT_EQ(board.cells, fresh) << "cell " << cell;
            }
            contradictions += !fresh_ok;
            ++trials;
            solve::undo(board, mark);
            ASSERT_EQ(board.cells, expected);
        }
    }
    EXPECT_GT(trials, 20);
    EXPECT_GT(contradictions, 0);
}

// The check and the givens share their workers among their boards; with
// them, both give the same answer, for the same work, run after run.
TEST(LineLogicThreads, CheckAndGivensAreTheSameRunAfterRun)
{
    const Nonogram record = record_of(every_fifth_row_filled(300));
    const solve::CheckResult check = solve::check_puzzle(record);
    EXPECT_NE(check.verdict, solve::Verdict::logic);
    EXPECT_NE(check.verdict, solve::Verdict::no_solution);
    const solve::Givens givens = solve::find_givens(record, 20'000'000);
    for (int run = 0; run < 2; ++run) {
        const solve::CheckResult again = solve::check_puzzle(record);
        EXPECT_EQ(again.verdict, check.verdict);
        EXPECT_EQ(again.row, check.row);
        EXPECT_EQ(again.column, check.column);
        EXPECT_EQ(again.steps, check.steps);
        EXPECT_EQ(again.second, check.second);
        EXPECT_EQ(solve::find_givens(record, 20'000'000).cells, givens.cells);
    }
}

// The givens worked out from line logic's fixed point as the check left it
// are those worked out from the clues, to the step: where the long lines
// keep their windows between solves (300 cells a side) and where none does.
// With every fourth row filled no 2 x 2 square can trade its diagonals
// alone, so the check runs line logic before it finds a second solution.
TEST(LineLogicThreads, GivensFromTheCheckFixedPointAreThoseFromTheClues)
{
    for (const Nonogram& record : {record_of(every_kth_row_filled(300, 4)), record_of(every_kth_row_filled(40, 4))}) {
        solve::LineState fixed_point;
        const solve::CheckResult check = solve::check_puzzle(record, solve::default_step_bound, &fixed_point);
        ASSERT_NE(check.verdict, solve::Verdict::logic);
        ASSERT_TRUE(fixed_point.saved);
        const bool long_lines = record.width >= 256;
        EXPECT_EQ(std::count(fixed_point.kept.begin(), fixed_point.kept.end(), 1) != 0, long_lines);
        const solve::Givens plain = solve::find_givens(record, 20'000'000);
        const solve::Givens kept = solve::find_givens(record, 20'000'000, fixed_point);
        EXPECT_FALSE(fixed_point.saved);
        EXPECT_FALSE(plain.cells.empty());
        EXPECT_EQ(kept.cells, plain.cells);
        EXPECT_EQ(kept.steps, plain.steps);
        EXPECT_EQ(kept.irreducible, plain.irreducible);
        EXPECT_EQ(kept.bound_spent, plain.bound_spent);
        // Spent, it is as if nothing was kept.
        EXPECT_EQ(solve::find_givens(record, 20'000'000, fixed_point).steps, plain.steps);
    }
}

} // namespace

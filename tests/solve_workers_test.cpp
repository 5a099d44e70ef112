// Line logic on worker threads: the pool's rounds, and propagate sharing
// large batches of lines out, which must come out exactly as on one thread.
#include <gtest/gtest.h>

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
fixture::Picture every_fifth_row_filled(std::int32_t size)
{
    fixture::Picture rows = random_picture(size, size, 55);
    for (std::size_t y = 0; y < rows.size(); y += 5)
        rows[y] = std::string(std::size_t(size), 'X');
    return rows;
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

TEST(LineLogicThreads, ComeOutAsOneThread)
{
    const Nonogram record = record_of(every_fifth_row_filled(200));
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
    fixture::Picture flipped = every_fifth_row_filled(200);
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
            EXPECT_EQ(workers.max_length, 200);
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

} // namespace

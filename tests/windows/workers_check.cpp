// The worker threads as the Windows program has them, run under Wine by the
// test windows_workers: every index once a round, and line logic with
// threads exactly as on one thread (cells, trail and steps) on a picture
// whose batches go to the workers. Prints what differs; exit status 1 then.
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

#include "core/nonogram.h"
#include "core/workers.h"
#include "puzzle/clues.h"
#include "solve/board.h"

namespace {

void count_round(void* context, std::int32_t index)
{
    ++(*static_cast<std::vector<std::int32_t>*>(context))[std::size_t(index)];
}

// Random cells (a generator of its own), every fifth row filled.
Nonogram every_fifth_row_filled(std::int32_t size)
{
    Nonogram nonogram;
    nonogram.width = size;
    nonogram.height = size;
    nonogram.cells = std::make_unique<std::uint8_t[]>(std::size_t(size) * std::size_t(size));
    std::uint32_t state = 55;
    for (std::int32_t y = 0; y < size; ++y)
        for (std::int32_t x = 0; x < size; ++x) {
            state = state * 1664525u + 1013904223u;
            nonogram.cells[std::size_t(y) * std::size_t(size) + std::size_t(x)] = y % 5 == 0 || (state >> 8) % 2 == 0;
        }
    return nonogram;
}

void line_logic(solve::Board& board, const std::vector<ClueList>& columns, const std::vector<ClueList>& rows)
{
    solve::prepare_board(board, std::int32_t(columns.size()), std::int32_t(rows.size()), columns, rows, nullptr,
                         std::numeric_limits<std::int64_t>::max());
    for (std::int32_t line = 0; line < solve::line_count(board); ++line)
        solve::enqueue(board, line);
    solve::propagate(board);
}

} // namespace

int main()
{
    int failures = 0;
    for (const std::int32_t asked : {1, 4, 8}) {
        workers::Pool* const pool = workers::start(asked);
        std::vector<std::int32_t> runs(std::size_t(workers::size(pool)), 0);
        for (int round = 0; round < 500; ++round)
            workers::run(pool, count_round, &runs);
        workers::stop(pool);
        for (const std::int32_t count : runs)
            if (count != 500) {
                std::printf("a pool of %d threads: an index ran %d times in 500 rounds\n", int(runs.size()), int(count));
                ++failures;
            }
    }

    const Nonogram picture = every_fifth_row_filled(200);
    std::vector<ClueList> columns;
    std::vector<ClueList> rows;
    compute_clues(picture, columns, rows);
    solve::Board alone;
    line_logic(alone, columns, rows);
    solve::LineWorkers workers;
    workers.most = 4;
    solve::Board shared;
    shared.workers = &workers;
    line_logic(shared, columns, rows);
    if (!workers.started || workers::size(workers.pool) != 4) {
        std::printf("line logic did not start its four threads\n");
        ++failures;
    }
    if (shared.cells != alone.cells || shared.trail != alone.trail || shared.steps != alone.steps) {
        std::printf("line logic with threads differs from one thread: steps %lld against %lld\n",
                    static_cast<long long>(shared.steps), static_cast<long long>(alone.steps));
        ++failures;
    }
    std::printf("%s: %d threads on this machine, line logic set %d cells in %lld steps\n",
                failures == 0 ? "passed" : "failed", int(workers::hardware_threads()), int(alone.trail.size()),
                static_cast<long long>(alone.steps));
    return failures == 0 ? 0 : 1;
}

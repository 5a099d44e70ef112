// Line logic alone, to its fixed point: every line queued, no work bound,
// on one board kept from run to run (as the search and the givens use it).
// Each picture is checked first: where line logic solves it, the result
// must be the picture; otherwise it must equal, cell for cell, a plain fixed
// point written here with a line solver of its own (every line solved again
// until none changes). A benchmark fails when they differ.
//
//   bench/carrelune_bench --benchmark_filter=line_logic
//
// line_logic_published/SIZE: the drawings of published.h of one size (all:
// every one); counters give the median and the worst picture in ms and in
// steps, and how many line logic solves.
// line_logic_999/NAME/threads:T: the hardest 999 x 999 pictures found, three
// runs each, on one thread and with the threads the check uses (the
// machine's, up to eight), in wall-clock time; with threads the result must
// be the one thread's, cell for cell, in the same order and for the same
// steps (a picture line logic solves is checked against itself, not the plain
// fixed point, which would take minutes on some; the random pictures with
// every k-th row or column filled, which it does not solve, are checked in
// full at 299 x 299, where long lines keep their windows between solves as
// at 999 x 999, and at 999 x 999 only for being closed under the plain
// deduction and true to the picture).
// line_logic_999/python_seed_3: the puzzle check itself on the rows of
// Python's random.Random(3), 84 % filled, which line logic solves; it must
// give "logic".
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/nonogram.h"
#include "pictures.h"
#include "python_random.h"
#include "published.h"
#include "puzzle/clues.h"
#include "solve/board.h"
#include "solve/check.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Puzzle {
    bench::Picture picture;
    std::vector<ClueList> column_clues;
    std::vector<ClueList> row_clues;
};

Puzzle puzzle_of(bench::Picture picture)
{
    Puzzle puzzle{std::move(picture), {}, {}};
    compute_clues(bench::to_record(puzzle.picture), puzzle.column_clues, puzzle.row_clues);
    return puzzle;
}

// Line logic to its fixed point on board; false at a contradiction.
bool line_logic(const Puzzle& puzzle, solve::Board& board)
{
    solve::prepare_board(board, puzzle.picture.width, puzzle.picture.height, puzzle.column_clues, puzzle.row_clues,
                         puzzle.picture.cells.data(), std::numeric_limits<std::int64_t>::max());
    board.steps = 0;
    for (std::int32_t line = 0; line < solve::line_count(board); ++line)
        solve::enqueue(board, line);
    return solve::propagate(board) == solve::Flow::ok;
}

// The plain exact line deduction, O(runs x cells): can_start[j][i] says
// that cells [0, i) hold runs 0..j-1 exactly, can_end[j][i] that cells
// [i, n) hold runs j..k-1 exactly. 0 unknown, 1 empty, 2 filled, as the
// board has them. Returns false when no arrangement fits.
bool plain_line(const ClueList& clue, std::vector<std::uint8_t>& cells)
{
    const std::size_t n = cells.size();
    const std::size_t k = clue.size();
    std::vector<std::int32_t> empties(n + 1, 0);
    for (std::size_t i = 0; i < n; ++i)
        empties[i + 1] = empties[i] + (cells[i] == 1);
    auto no_empty = [&](std::size_t from, std::size_t to) { return empties[to] == empties[from]; };
    auto not_filled = [&](std::size_t i) { return cells[i] != 2; };
    std::vector<std::vector<std::uint8_t>> prefix(k + 1, std::vector<std::uint8_t>(n + 1, 0));
    std::vector<std::vector<std::uint8_t>> suffix(k + 1, std::vector<std::uint8_t>(n + 1, 0));
    for (std::size_t j = 0; j <= k; ++j)
        for (std::size_t i = 0; i <= n; ++i) {
            bool fits = j == 0 && i == 0;
            if (i > 0 && not_filled(i - 1) && prefix[j][i - 1])
                fits = true;
            if (j > 0) {
                const std::size_t run = std::size_t(clue[j - 1]);
                if (i >= run && no_empty(i - run, i)) {
                    if (i == run)
                        fits = fits || prefix[j - 1][0];
                    else
                        fits = fits || (not_filled(i - run - 1) && prefix[j - 1][i - run - 1]);
                }
            }
            prefix[j][i] = fits;
        }
    for (std::size_t j = k + 1; j-- > 0;)
        for (std::size_t i = n + 1; i-- > 0;) {
            bool fits = j == k && i == n;
            if (i < n && not_filled(i) && suffix[j][i + 1])
                fits = true;
            if (j < k) {
                const std::size_t run = std::size_t(clue[j]);
                if (i + run <= n && no_empty(i, i + run)) {
                    if (i + run == n)
                        fits = fits || suffix[j + 1][n];
                    else
                        fits = fits || (not_filled(i + run) && suffix[j + 1][i + run + 1]);
                }
            }
            suffix[j][i] = fits;
        }
    if (!prefix[k][n])
        return false;
    std::vector<std::uint8_t> may_empty(n, 0);
    std::vector<std::int32_t> cover(n + 1, 0);
    for (std::size_t j = 0; j <= k; ++j)
        for (std::size_t i = 0; i < n; ++i) {
            if (not_filled(i) && prefix[j][i] && suffix[j][i + 1])
                may_empty[i] = 1;
            if (j == k)
                continue;
            const std::size_t run = std::size_t(clue[j]);
            if (i + run > n || !no_empty(i, i + run))
                continue;
            const bool left = i == 0 ? prefix[j][0] : not_filled(i - 1) && prefix[j][i - 1];
            const bool right = i + run == n ? suffix[j + 1][n] : not_filled(i + run) && suffix[j + 1][i + run + 1];
            if (left && right) {
                ++cover[i];
                --cover[i + run];
            }
        }
    std::int32_t covered = 0;
    for (std::size_t i = 0; i < n; ++i) {
        covered += cover[i];
        if (cells[i] == 0 && !(covered > 0 && may_empty[i]))
            cells[i] = covered > 0 ? 2 : 1;
    }
    return true;
}

// Cell i of line index (rows first, then columns) of the puzzle's grid,
// and the line's clue.
std::size_t cell_of(const Puzzle& puzzle, std::int32_t index, std::int32_t i)
{
    const std::int32_t width = puzzle.picture.width;
    const std::int32_t height = puzzle.picture.height;
    return index < height ? std::size_t(index) * std::size_t(width) + std::size_t(i)
                          : std::size_t(i) * std::size_t(width) + std::size_t(index - height);
}

const ClueList& clue_of(const Puzzle& puzzle, std::int32_t index)
{
    const std::int32_t height = puzzle.picture.height;
    return index < height ? puzzle.row_clues[std::size_t(index)] : puzzle.column_clues[std::size_t(index - height)];
}

// The fixed point by whole passes over the lines whose cells changed; empty
// at a contradiction.
std::vector<std::uint8_t> plain_fixed_point(const Puzzle& puzzle)
{
    const std::int32_t width = puzzle.picture.width;
    const std::int32_t height = puzzle.picture.height;
    std::vector<std::uint8_t> grid(std::size_t(width) * std::size_t(height), 0);
    std::vector<std::uint8_t> dirty(std::size_t(width + height), 1);
    std::vector<std::uint8_t> line;
    for (bool changed = true; changed;) {
        changed = false;
        for (std::int32_t index = 0; index < width + height; ++index) {
            if (!dirty[std::size_t(index)])
                continue;
            dirty[std::size_t(index)] = 0;
            const bool row = index < height;
            const std::int32_t length = row ? width : height;
            auto cell = [&](std::int32_t i) { return cell_of(puzzle, index, i); };
            line.resize(std::size_t(length));
            for (std::int32_t i = 0; i < length; ++i)
                line[std::size_t(i)] = grid[cell(i)];
            if (!plain_line(clue_of(puzzle, index), line))
                return {};
            for (std::int32_t i = 0; i < length; ++i) {
                if (line[std::size_t(i)] == grid[cell(i)])
                    continue;
                grid[cell(i)] = line[std::size_t(i)];
                dirty[std::size_t(row ? height + i : i)] = 1;
                changed = true;
            }
        }
    }
    return grid;
}

std::int64_t unknown_cells(const std::vector<std::uint8_t>& cells)
{
    return std::count(cells.begin(), cells.end(), solve::unknown);
}

// Checks the board's fixed point: the picture itself when line logic
// solves it, otherwise the plain fixed point, cell for cell. An empty
// string when it holds.
std::string fixed_point_error(const Puzzle& puzzle, solve::Board& board)
{
    if (!line_logic(puzzle, board))
        return "line logic finds a contradiction in a picture's own clues";
    if (board.unknown_count == 0) {
        for (std::size_t cell = 0; cell < board.cells.size(); ++cell)
            if ((board.cells[cell] == solve::filled) != (puzzle.picture.cells[cell] != 0))
                return "line logic solves the picture into another grid";
        return {};
    }
    const std::vector<std::uint8_t> plain = plain_fixed_point(puzzle);
    if (plain != board.cells)
        return "line logic's fixed point differs from the plain one";
    for (std::size_t cell = 0; cell < plain.size(); ++cell)
        if (plain[cell] != solve::unknown && (plain[cell] == solve::filled) != (puzzle.picture.cells[cell] != 0))
            return "line logic fixes a cell against the picture";
    return {};
}

std::string size_of(const bench::Picture& picture)
{
    return std::to_string(picture.width) + "x" + std::to_string(picture.height);
}

const std::vector<Puzzle>& published()
{
    static const std::vector<Puzzle> puzzles = [] {
        std::vector<Puzzle> all;
        for (bench::Picture& picture : bench::published_pictures())
            all.push_back(puzzle_of(std::move(picture)));
        return all;
    }();
    return puzzles;
}

void line_logic_published(benchmark::State& state, std::string size)
{
    std::vector<const Puzzle*> puzzles;
    for (const Puzzle& puzzle : published())
        if (size == "all" || size_of(puzzle.picture) == size)
            puzzles.push_back(&puzzle);
    solve::Board board;
    std::vector<double> steps;
    int solved = 0;
    for (const Puzzle* puzzle : puzzles) {
        const std::string error = fixed_point_error(*puzzle, board);
        if (!error.empty()) {
            state.SkipWithError((puzzle->picture.name + ": " + error).c_str());
            return;
        }
        steps.push_back(double(board.steps));
        solved += board.unknown_count == 0;
    }
    std::vector<std::vector<double>> times(puzzles.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < puzzles.size(); ++i) {
            const auto start = Clock::now();
            benchmark::DoNotOptimize(line_logic(*puzzles[i], board));
            times[i].push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
    }
    std::vector<double> per_picture;
    for (const std::vector<double>& runs : times)
        per_picture.push_back(bench::median(runs));
    state.counters["pictures"] = double(puzzles.size());
    state.counters["solved"] = solved;
    state.counters["median_ms"] = bench::median(per_picture);
    state.counters["worst_ms"] = per_picture.empty() ? 0 : *std::max_element(per_picture.begin(), per_picture.end());
    state.counters["median_steps"] = bench::median(steps);
    state.counters["worst_steps"] = *std::max_element(steps.begin(), steps.end());
}


bench::Picture python_seed_3()
{
    bench::PythonRandom random(3);
    return bench::shaped_picture("python_seed_3", 999, 999,
                                 [&](std::int32_t, std::int32_t) { return random.random() < 0.84; });
}

bench::Picture every_5th_row(std::int32_t size)
{
    return bench::every_5th_row_picture(size);
}

template <std::int32_t k, bool columns, std::int32_t size>
bench::Picture every_kth()
{
    return bench::every_kth_line_picture(k, columns, size);
}

// Stripes of slope 1 / steep and period 11 inside a frame.
template <std::int32_t steep>
bench::Picture framed_stripes()
{
    return bench::framed_stripes_picture(std::string("stripes_") + std::to_string(steep) + "_11_in_frame", 999, 1,
                                         steep, 11, 5);
}

// Whether every line of the board's cells is left as it is by the plain
// deduction, and every known cell agrees with the picture: no deduction was
// missed and none went wrong against the picture.
bool closed_and_sound(const Puzzle& puzzle, const std::vector<std::uint8_t>& cells)
{
    const std::int32_t width = puzzle.picture.width;
    const std::int32_t height = puzzle.picture.height;
    for (std::size_t cell = 0; cell < cells.size(); ++cell)
        if (cells[cell] != solve::unknown && (cells[cell] == solve::filled) != (puzzle.picture.cells[cell] != 0))
            return false;
    std::vector<std::uint8_t> line;
    for (std::int32_t index = 0; index < width + height; ++index) {
        const std::int32_t length = index < height ? width : height;
        line.resize(std::size_t(length));
        for (std::int32_t i = 0; i < length; ++i)
            line[std::size_t(i)] = cells[cell_of(puzzle, index, i)];
        const std::vector<std::uint8_t> read = line;
        if (!plain_line(clue_of(puzzle, index), line) || line != read)
            return false;
    }
    return true;
}

// The pictures are drawn only when their benchmark runs. A picture whose
// plain fixed point takes minutes has a smaller one of its family, checked
// against the plain fixed point in full, while the large one is checked to
// be closed under the plain deduction and true to the picture.
struct Hard {
    const char* name;
    bench::Picture (*draw)();
    bench::Picture (*draw_small)() = nullptr;
};

const Hard hard_999[] = {
    {"random_84", [] { return bench::random_picture("random_84", 999, 999, 99984, 84); }},
    {"random_70", [] { return bench::random_picture("random_70", 999, 999, 99970, 70); }},
    {"random_50", [] { return bench::random_picture("random_50", 999, 999, 99950, 50); }},
    {"python_seed_3", python_seed_3},
    {"checker_2x2", [] {
         return bench::shaped_picture("checker_2x2", 999, 999,
                                      [](std::int32_t x, std::int32_t y) { return (x / 2 + y / 2) % 2 == 0; });
     }},
    {"diagonal_4", [] {
         return bench::shaped_picture("diagonal_4", 999, 999,
                                      [](std::int32_t x, std::int32_t y) { return (x + y) % 4 < 2; });
     }},
    {"diagonal_7", [] {
         return bench::shaped_picture("diagonal_7", 999, 999,
                                      [](std::int32_t x, std::int32_t y) { return (x + 2 * y) % 7 < 3; });
     }},
    {"alternating", [] { return bench::alternating_picture("alternating", 999, 999); }},
    // Slanted stripes of period 17 inside a frame: line logic solves it
    // from the frame inwards, a few cells per line solve.
    {"stripes_17_in_frame", [] {
         return bench::framed_stripes_picture("stripes_17_in_frame", 999, 7, 13, 17, 8);
     }},
    // The same with period 13, the slowest of the stripes in a frame found.
    {"stripes_13_in_frame", [] {
         return bench::framed_stripes_picture("stripes_13_in_frame", 999, 5, 7, 13, 6);
     }},
    // Random with every 5th row filled: the columns' known cells come every
    // 5 cells, so no stretch of unknown cells is long, and the rows get a
    // few cells a solve.
    {"random_50_every_5th_row", [] { return every_5th_row(999); }, [] { return every_5th_row(299); }},
    // Random with every k-th row or column filled, k = 2 to 8 (5 in rows
    // above): the lines across the filled ones have known cells every k
    // cells from the start. Each is checked against the plain fixed point
    // in full at 299 x 299, where lines keep their windows as at 999.
    {"random_50_every_2nd_row", every_kth<2, false, 999>, every_kth<2, false, 299>},
    {"random_50_every_3rd_row", every_kth<3, false, 999>, every_kth<3, false, 299>},
    {"random_50_every_4th_row", every_kth<4, false, 999>, every_kth<4, false, 299>},
    {"random_50_every_6th_row", every_kth<6, false, 999>, every_kth<6, false, 299>},
    {"random_50_every_7th_row", every_kth<7, false, 999>, every_kth<7, false, 299>},
    {"random_50_every_8th_row", every_kth<8, false, 999>, every_kth<8, false, 299>},
    {"random_50_every_2nd_column", every_kth<2, true, 999>, every_kth<2, true, 299>},
    {"random_50_every_3rd_column", every_kth<3, true, 999>, every_kth<3, true, 299>},
    {"random_50_every_4th_column", every_kth<4, true, 999>, every_kth<4, true, 299>},
    {"random_50_every_5th_column", every_kth<5, true, 999>, every_kth<5, true, 299>},
    {"random_50_every_6th_column", every_kth<6, true, 999>, every_kth<6, true, 299>},
    {"random_50_every_7th_column", every_kth<7, true, 999>, every_kth<7, true, 299>},
    {"random_50_every_8th_column", every_kth<8, true, 999>, every_kth<8, true, 299>},
    // Framed stripes of other slopes.
    {"stripes_2_11_in_frame", framed_stripes<2>},
    {"stripes_3_11_in_frame", framed_stripes<3>},
    // Random with every 50th row filled: the columns have known cells, so
    // none of them is blank.
    {"random_50_full_rows", [] {
         bench::Picture picture = bench::random_picture("random_50_full_rows", 999, 999, 77, 50);
         for (std::size_t y = 0; y < 999; y += 50)
             std::fill(picture.cells.begin() + std::ptrdiff_t(y * 999), picture.cells.begin() + std::ptrdiff_t(y * 999 + 999), 1);
         return picture;
     }},
};

// With threads, line logic must come out exactly as on one thread: the
// same cells, set in the same order, for the same steps.
void line_logic_999(benchmark::State& state, const Hard* hard, std::int32_t threads)
{
    const Puzzle puzzle = puzzle_of(hard->draw());
    solve::Board board;
    if (hard->draw_small != nullptr) {
        const std::string error = fixed_point_error(puzzle_of(hard->draw_small()), board);
        if (!error.empty()) {
            state.SkipWithError(("the smaller picture: " + error).c_str());
            return;
        }
        if (!line_logic(puzzle, board) || !closed_and_sound(puzzle, board.cells)) {
            state.SkipWithError("line logic's result is not closed under the plain deduction or not true to the picture");
            return;
        }
    } else {
        const std::string error = fixed_point_error(puzzle, board);
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    solve::LineWorkers workers;
    workers.most = threads;
    if (threads > 1) {
        solve::Board shared;
        shared.workers = &workers;
        if (!line_logic(puzzle, shared) || shared.cells != board.cells || shared.trail != board.trail ||
            shared.steps != board.steps) {
            state.SkipWithError("line logic with threads differs from line logic on one thread");
            return;
        }
        board.workers = &workers;
    }
    state.counters["steps"] = double(board.steps);
    state.counters["unknown"] = double(unknown_cells(board.cells));
    state.counters["threads"] = double(threads > 1 ? workers.most : 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(line_logic(puzzle, board));
}

// The puzzle check on a dense picture whose line logic costs more than the
// default bound: line logic still runs to its end and solves it.
void line_logic_999_check(benchmark::State& state)
{
    const bench::Picture picture = python_seed_3();
    const Puzzle puzzle = puzzle_of(picture);
    solve::Board board;
    if (!line_logic(puzzle, board) || board.unknown_count != 0 || unknown_cells(board.cells) != 0) {
        state.SkipWithError("line logic does not solve the picture");
        return;
    }
    const std::int64_t steps = board.steps;
    const Nonogram record = bench::to_record(picture);
    if (solve::check_puzzle(record).verdict != solve::Verdict::logic) {
        state.SkipWithError("the check does not say logic");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(solve::check_puzzle(record).verdict);
    state.counters["line_logic_steps"] = double(steps);
}

const bool registered = [] {
    std::vector<std::string> sizes;
    for (const bench::Picture& picture : bench::published_pictures())
        if (std::find(sizes.begin(), sizes.end(), size_of(picture)) == sizes.end())
            sizes.push_back(size_of(picture));
    sizes.push_back("all");
    for (const std::string& size : sizes)
        benchmark::RegisterBenchmark(("line_logic_published/" + size).c_str(), line_logic_published, size)
            ->Unit(benchmark::kMillisecond);
    // On one thread, and with the threads the check uses (wall-clock time).
    for (const Hard& hard : hard_999)
        for (const std::int32_t threads : {1, solve::line_worker_count()}) {
            benchmark::RegisterBenchmark(
                (std::string("line_logic_999/") + hard.name + "/threads:" + std::to_string(threads)).c_str(),
                line_logic_999, &hard, threads)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3)
                ->UseRealTime();
            if (solve::line_worker_count() == 1)
                break;
        }
    benchmark::RegisterBenchmark("line_logic_999/python_seed_3_check", line_logic_999_check)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    return true;
}();

} // namespace

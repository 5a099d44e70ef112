// Timings of the puzzle check, beside the whole run of the same picture.
// Each benchmark checks every verdict it times first: a "several" must come
// with a second grid that has the picture's clues (computed here, apart from
// the program) and differs from the picture at the named cell, a "logic" or
// "guessing" with the picture itself; a benchmark of pictures that line
// logic solves fails unless each one is "logic".
//
//   bench/carrelune_bench --benchmark_filter=check
//
// check_random/N: 100 random pictures N x N, each cell filled with a
// probability from 30 to 70 %; counters give the median and largest check
// per picture, the share left undecided, and the median whole run of five of
// them.
// check_logic/NAME: pictures that line logic solves, with the whole run
// (reading, sheets, files, check) for comparison.
// check_999/NAME: the hardest 999 x 999 pictures found, with the check's own
// memory.
// check_family/NAME: striped and checkered pictures, the check beside the
// plain search (first unknown cell in reading order, filled first, line
// logic after each guess, stop at two solutions) on the program's own line
// solver and steps; whatever the plain search settles within a quarter of
// the bound, the check must settle the same way.
// check_families_to_32: every picture of the families up to 32 x 32 (sizes
// 8 to 32 in steps of 4: diagonal and anti-diagonal stripes of periods 2 to
// 8 and every width, block checkerboards of sides 1 to 4, and random
// pictures), each verdict checked; counters give how many are settled and
// how, and the label names the first left undecided. Every one is
// settled; the last six to be, stripes on which line logic fixes no cell,
// take the check 17 to 124 million steps, now that the clause search goes
// back to the picture's values at each restart (keeping its last values,
// it reached second solutions about 300 cells from the picture only after
// 1.2 to 8.5 billion steps). The most steps a picture takes is 197
// million, (x + y) mod 7 < 3 at 32 x 28, which has one solution. The
// benchmark fails on a verdict that does not hold, not on an undecided
// one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "bmp_fixture.h"
#include "core/nonogram.h"
#include "core/run.h"
#include "pictures.h"
#include "scripted_platform.h"
#include "solve/board.h"
#include "solve/check.h"

namespace {

using Clock = std::chrono::steady_clock;
using Runs = std::vector<std::vector<std::int32_t>>;

// The runs of every row, then of every column, written here apart from the
// program's clue code.
Runs runs_of(const std::vector<std::uint8_t>& cells, std::int32_t width, std::int32_t height)
{
    Runs runs;
    auto scan = [&](std::size_t first, std::size_t stride, std::int32_t length) {
        std::vector<std::int32_t> line;
        std::int32_t run = 0;
        for (std::int32_t i = 0; i <= length; ++i) {
            if (i < length && cells[first + std::size_t(i) * stride]) {
                ++run;
            } else if (run) {
                line.push_back(run);
                run = 0;
            }
        }
        runs.push_back(std::move(line));
    };
    for (std::int32_t y = 0; y < height; ++y)
        scan(std::size_t(y) * std::size_t(width), 1, width);
    for (std::int32_t x = 0; x < width; ++x)
        scan(std::size_t(x), std::size_t(width), height);
    return runs;
}

// Whether result is a true statement about picture.
bool verdict_holds(const bench::Picture& picture, const solve::CheckResult& result)
{
    switch (result.verdict) {
    case solve::Verdict::no_solution:
        return false;
    case solve::Verdict::logic:
    case solve::Verdict::guessing:
        return result.first == picture.cells;
    case solve::Verdict::several: {
        if (result.first != picture.cells || result.second.size() != picture.cells.size())
            return false;
        const std::size_t cell = std::size_t(result.row) * std::size_t(picture.width) + std::size_t(result.column);
        return cell < picture.cells.size() && result.second[cell] != picture.cells[cell] &&
               runs_of(result.second, picture.width, picture.height) ==
                   runs_of(picture.cells, picture.width, picture.height);
    }
    case solve::Verdict::undecided:
        return result.row >= 0 && result.row < picture.height && result.column >= 0 &&
               result.column < picture.width;
    }
    return false;
}

// The whole run on picture through the scripted platform, files included,
// in the current folder.
double whole_run_ms(const std::string& bmp_path)
{
    scripted::reset();
    scripted::queue_file(bmp_path);
    cell_width = cell_height = 10;
    const auto start = Clock::now();
    run();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void check_random(benchmark::State& state, std::int32_t side)
{
    std::vector<bench::Picture> pictures;
    for (int i = 0; i < 100; ++i)
        pictures.push_back(bench::random_picture("random", side, side, 7000 + std::uint64_t(side) * 1000 + i,
                                                 30 + (i * 37) % 41));
    std::vector<Nonogram> records;
    std::vector<double> first_ms;
    int undecided = 0;
    int several = 0;
    int logic = 0;
    int guessing = 0;
    for (const bench::Picture& picture : pictures) {
        records.push_back(bench::to_record(picture));
        const auto start = Clock::now();
        const solve::CheckResult result = solve::check_puzzle(records.back());
        first_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (!verdict_holds(picture, result)) {
            state.SkipWithError("a verdict that does not hold");
            return;
        }
        undecided += result.verdict == solve::Verdict::undecided;
        several += result.verdict == solve::Verdict::several;
        logic += result.verdict == solve::Verdict::logic;
        guessing += result.verdict == solve::Verdict::guessing;
    }
    // The whole run (sheets, files and check) of a few of them, for scale.
    std::vector<double> runs;
    {
        fixture::ScratchFolder folder;
        for (std::size_t i = 0; i < 5; ++i) {
            const std::string path = (folder.path() / "picture.bmp").string();
            fixture::write_file(path, bench::to_mono_bmp(pictures[i]));
            runs.push_back(whole_run_ms(path));
        }
    }
    std::vector<double> per_picture;
    for (auto _ : state) {
        for (const Nonogram& record : records) {
            const auto start = Clock::now();
            benchmark::DoNotOptimize(solve::check_puzzle(record).verdict);
            per_picture.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
    }
    if (per_picture.empty())
        per_picture = first_ms;
    state.counters["median_ms"] = bench::median(per_picture);
    state.counters["max_ms"] = *std::max_element(per_picture.begin(), per_picture.end());
    state.counters["run_ms"] = bench::median(runs);
    state.counters["undecided_pct"] = undecided;
    state.counters["several"] = several;
    state.counters["logic"] = logic;
    state.counters["guessing"] = guessing;
}

void check_logic(benchmark::State& state, const bench::Picture* picture)
{
    const Nonogram record = bench::to_record(*picture);
    const solve::CheckResult result = solve::check_puzzle(record);
    if (result.verdict != solve::Verdict::logic || !verdict_holds(*picture, result)) {
        state.SkipWithError("line logic does not solve this picture");
        return;
    }
    fixture::ScratchFolder folder;
    const std::string path = (folder.path() / "picture.bmp").string();
    fixture::write_file(path, bench::to_mono_bmp(*picture));
    std::vector<double> runs;
    for (int i = 0; i < 5; ++i)
        runs.push_back(whole_run_ms(path));
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(solve::check_puzzle(record).verdict);
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    const double check_ms = state.iterations() ? 1000 * seconds / double(state.iterations()) : 0;
    state.counters["check_ms"] = check_ms;
    state.counters["run_ms"] = bench::median(runs);
    state.counters["check_share_of_run"] = bench::median(runs) > 0 ? check_ms / bench::median(runs) : 0;
}

void check_999(benchmark::State& state, const bench::Picture* picture)
{
    const Nonogram record = bench::to_record(*picture);
    const auto start = Clock::now();
    const solve::CheckResult result = solve::check_puzzle(record);
    const double first_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (!verdict_holds(*picture, result)) {
        state.SkipWithError("a verdict that does not hold");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(solve::check_puzzle(record).verdict);
    state.counters["first_ms"] = first_ms;
    state.counters["verdict"] = static_cast<double>(result.verdict);
    state.counters["check_MB"] = double(result.memory_bytes) / (1024.0 * 1024.0);
}

enum class Plain { unique, several, out_of_steps };

// The plain search, on the check's board and line solver, within bound
// steps after line logic; steps gets the steps spent, line logic included.
Plain plain_search(const bench::Picture& picture, std::int64_t bound, std::int64_t& steps)
{
    const Runs runs = runs_of(picture.cells, picture.width, picture.height);
    std::vector<ClueList> rows(runs.begin(), runs.begin() + picture.height);
    std::vector<ClueList> columns(runs.begin() + picture.height, runs.end());
    solve::Board board;
    solve::prepare_board(board, picture.width, picture.height, columns, rows, nullptr,
                         std::numeric_limits<std::int64_t>::max());
    for (std::int32_t line = 0; line < picture.width + picture.height; ++line)
        solve::enqueue(board, line);
    solve::Flow flow = solve::propagate(board);
    board.bound = board.steps + bound;
    struct Decision {
        std::size_t mark;
        std::size_t cell;
        bool second;
    };
    std::vector<Decision> path;
    int solutions = 0;
    for (;;) {
        if (flow == solve::Flow::ok && board.unknown_count == 0) {
            if (++solutions == 2)
                break;
            flow = solve::Flow::contradiction;
        }
        if (flow == solve::Flow::out_of_steps || board.steps > board.bound) {
            steps = board.steps;
            return Plain::out_of_steps;
        }
        if (flow == solve::Flow::ok) {
            const std::size_t cell = solve::first_unknown(board);
            path.push_back(Decision{board.trail.size(), cell, false});
            solve::set_cell(board, cell, solve::filled);
            flow = solve::propagate(board);
            continue;
        }
        while (!path.empty() && path.back().second)
            path.pop_back();
        if (path.empty())
            break;
        solve::undo(board, path.back().mark);
        path.back().second = true;
        solve::set_cell(board, path.back().cell, solve::empty);
        flow = solve::propagate(board);
    }
    steps = board.steps;
    return solutions == 2 ? Plain::several : Plain::unique;
}

void check_family(benchmark::State& state, const bench::Picture* picture)
{
    const Nonogram record = bench::to_record(*picture);
    auto start = Clock::now();
    const solve::CheckResult result = solve::check_puzzle(record);
    const double check_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::int64_t plain_steps = 0;
    start = Clock::now();
    const Plain plain = plain_search(*picture, solve::default_step_bound, plain_steps);
    const double plain_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    // Whatever the plain search settles within a quarter of the bound, the
    // check settles too, and the same way.
    const bool settled = result.verdict != solve::Verdict::undecided;
    const bool agree = plain == Plain::out_of_steps ||
                       (plain_steps > solve::default_step_bound / 4 && !settled) ||
                       (settled && (plain == Plain::several) == (result.verdict == solve::Verdict::several));
    if (!verdict_holds(*picture, result) || !agree) {
        state.SkipWithError("a verdict that does not hold or does not settle what the plain search settles");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(solve::check_puzzle(record).verdict);
    state.counters["check_ms"] = check_ms;
    state.counters["check_Msteps"] = double(result.steps) / 1e6;
    state.counters["verdict"] = static_cast<double>(result.verdict);
    state.counters["plain_ms"] = plain_ms;
    state.counters["plain_Msteps"] = double(plain_steps) / 1e6;
    state.counters["plain_settled"] = plain != Plain::out_of_steps;
}

std::vector<bench::Picture>& family_pictures()
{
    static std::vector<bench::Picture> pictures = [] {
        std::vector<bench::Picture> all;
        auto stripes = [](std::int32_t w, std::int32_t h, bool rising, int period, int width) {
            const std::string name = std::to_string(w) + "x" + std::to_string(h) + (rising ? "_x-y_mod" : "_x+y_mod") +
                                     std::to_string(period) + "_below" + std::to_string(width);
            return bench::shaped_picture(name, w, h, [=](std::int32_t x, std::int32_t y) {
                const int value = rising ? ((x - y) % period + period) % period : (x + y) % period;
                return value < width;
            });
        };
        auto blocks = [](std::int32_t w, std::int32_t h, int side) {
            return bench::shaped_picture(std::to_string(w) + "x" + std::to_string(h) + "_blocks" + std::to_string(side),
                                         w, h, [=](std::int32_t x, std::int32_t y) {
                                             return (x / side + y / side) % 2 == 0;
                                         });
        };
        all.push_back(stripes(13, 14, false, 6, 2));
        all.push_back(stripes(31, 31, false, 4, 2));
        all.push_back(stripes(24, 27, true, 4, 2));
        all.push_back(stripes(16, 17, false, 5, 2));
        all.push_back(blocks(31, 31, 2));
        all.push_back(stripes(32, 32, true, 4, 2));
        all.push_back(stripes(32, 28, false, 7, 3));
        all.push_back(stripes(28, 24, true, 7, 2));
        all.push_back(stripes(28, 28, false, 7, 2));
        all.push_back(stripes(24, 24, false, 6, 2));
        // Line logic fixes no cell: settled by the probing search, which
        // there branches on the probe that fixed most (the second, 24 x 28,
        // with little of the bound to spare).
        all.push_back(stripes(32, 32, false, 8, 2));
        all.push_back(stripes(24, 28, false, 7, 2));
        // Settled by the clause search: a second solution far from the
        // picture, and one solution only.
        all.push_back(stripes(32, 28, false, 8, 3));
        all.push_back(stripes(20, 32, false, 8, 3));
        for (int side = 1; side <= 4; ++side)
            all.push_back(blocks(32, 32, side));
        return all;
    }();
    return pictures;
}

void check_families_to_32(benchmark::State& state)
{
    std::vector<bench::Picture> pictures;
    for (std::int32_t w = 8; w <= 32; w += 4)
        for (std::int32_t h = 8; h <= 32; h += 4) {
            for (int period = 2; period <= 8; ++period)
                for (int width = 1; width < period; ++width)
                    for (bool rising : {false, true})
                        pictures.push_back(bench::shaped_picture(
                            std::string(rising ? "x-y" : "x+y") + " mod " + std::to_string(period) + " < " +
                                std::to_string(width),
                            w, h, [=](std::int32_t x, std::int32_t y) {
                                const int value = rising ? ((x - y) % period + period) % period : (x + y) % period;
                                return value < width;
                            }));
            for (int side = 1; side <= 4; ++side)
                pictures.push_back(bench::shaped_picture("blocks of " + std::to_string(side), w, h, [=](std::int32_t x, std::int32_t y) {
                    return (x / side + y / side) % 2 == 0;
                }));
            for (int i = 0; i < 4; ++i)
                pictures.push_back(bench::random_picture("random", w, h, 3200 + std::uint64_t(w) * 100 + std::uint64_t(h) * 4 + i,
                                                         30 + i * 13));
        }
    int counts[5] = {0, 0, 0, 0, 0};
    std::int64_t most_steps = 0;
    std::string first_undecided;
    for (auto _ : state) {
        std::fill(std::begin(counts), std::end(counts), 0);
        for (const bench::Picture& picture : pictures) {
            const solve::CheckResult result = solve::check_puzzle(bench::to_record(picture));
            if (!verdict_holds(picture, result)) {
                state.SkipWithError("a verdict that does not hold");
                return;
            }
            ++counts[static_cast<int>(result.verdict)];
            most_steps = std::max(most_steps, result.steps);
            if (result.verdict == solve::Verdict::undecided && first_undecided.empty())
                first_undecided = std::to_string(picture.width) + "x" + std::to_string(picture.height) + " " + picture.name;
        }
    }
    const int undecided = counts[static_cast<int>(solve::Verdict::undecided)];
    state.counters["pictures"] = double(pictures.size());
    state.counters["settled"] = double(pictures.size()) - undecided;
    state.counters["undecided"] = undecided;
    state.counters["several"] = counts[static_cast<int>(solve::Verdict::several)];
    state.counters["guessing"] = counts[static_cast<int>(solve::Verdict::guessing)];
    state.counters["logic"] = counts[static_cast<int>(solve::Verdict::logic)];
    state.counters["most_Msteps"] = double(most_steps) / 1e6;
    if (undecided != 0)
        state.SetLabel("first undecided: " + first_undecided);
}

std::vector<bench::Picture>& logic_pictures()
{
    static std::vector<bench::Picture> pictures = [] {
        std::vector<bench::Picture> all;
        auto disc = [](std::int32_t w, std::int32_t h) {
            return [w, h](std::int32_t x, std::int32_t y) {
                const double dx = (x + 0.5 - w / 2.0) / (w / 2.0);
                const double dy = (y + 0.5 - h / 2.0) / (h / 2.0);
                return dx * dx + dy * dy < 0.8;
            };
        };
        all.push_back(bench::shaped_picture("disc_15x15", 15, 15, disc(15, 15)));
        all.push_back(bench::shaped_picture("disc_30x30", 30, 30, disc(30, 30)));
        all.push_back(bench::shaped_picture("triangle_50x50", 50, 50,
                                            [](std::int32_t x, std::int32_t y) { return x <= y; }));
        all.push_back(bench::shaped_picture("disc_100x75", 100, 75, disc(100, 75)));
        all.push_back(bench::shaped_picture("cross_in_frame_100x100", 100, 100, [](std::int32_t x, std::int32_t y) {
            const bool frame = x < 3 || y < 3 || x > 96 || y > 96;
            const bool cross = (x > 40 && x < 60) || (y > 45 && y < 55);
            return frame || cross;
        }));
        return all;
    }();
    return pictures;
}

std::vector<bench::Picture>& hard_999()
{
    static std::vector<bench::Picture> pictures = [] {
        std::vector<bench::Picture> all;
        all.push_back(bench::random_picture("random_50", 999, 999, 99901, 50));
        all.push_back(bench::random_picture("random_30", 999, 999, 99902, 30));
        all.push_back(bench::random_picture("random_70", 999, 999, 99903, 70));
        std::vector<std::uint8_t> blocks(500 * 500);
        std::uint64_t state = 99904;
        for (std::uint8_t& block : blocks) {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            block = (state >> 33) & 1;
        }
        all.push_back(bench::shaped_picture("blocks_2x2", 999, 999, [blocks](std::int32_t x, std::int32_t y) {
            return blocks[std::size_t(y / 2) * 500 + std::size_t(x / 2)] != 0;
        }));
        all.push_back(bench::shaped_picture("diagonal_stripes", 999, 999,
                                            [](std::int32_t x, std::int32_t y) { return (x + 2 * y) % 7 < 3; }));
        all.push_back(bench::alternating_picture("alternating", 999, 999));
        all.push_back(bench::shaped_picture("stripes", 999, 999, [](std::int32_t, std::int32_t y) { return y % 2; }));
        all.push_back(bench::shaped_picture("solid", 999, 999, [](std::int32_t, std::int32_t) { return true; }));
        all.push_back(bench::shaped_picture("solid_square", 999, 999, [](std::int32_t x, std::int32_t y) {
            return x > 100 && x < 900 && y > 100 && y < 900;
        }));
        return all;
    }();
    return pictures;
}

const bool registered = [] {
    for (std::int32_t side : {40, 60, 80, 100})
        benchmark::RegisterBenchmark(("check_random/" + std::to_string(side)).c_str(), check_random, side)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    for (const bench::Picture& picture : logic_pictures())
        benchmark::RegisterBenchmark(("check_logic/" + picture.name).c_str(), check_logic, &picture)
            ->Unit(benchmark::kMillisecond);
    for (const bench::Picture& picture : family_pictures())
        benchmark::RegisterBenchmark(("check_family/" + picture.name).c_str(), check_family, &picture)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    benchmark::RegisterBenchmark("check_families_to_32", check_families_to_32)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    for (const bench::Picture& picture : hard_999())
        benchmark::RegisterBenchmark(("check_999/" + picture.name).c_str(), check_999, &picture)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    return true;
}();

} // namespace

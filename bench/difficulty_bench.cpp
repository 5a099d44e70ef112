// The difficulty score of the published-size drawings, and what counting it
// costs beside the check. Each drawing is checked first: the score must be
// the count made here with a line solver and a queue of this file's own (a
// cell is fixed when the other value leaves the clue no arrangement), and
// the rating must fix every cell exactly when the check says "logic".
//
//   bench/carrelune_bench --benchmark_filter=difficulty
//
// difficulty/NAME: one drawing; counters give its score T and level (for a
// drawing line logic leaves open, T of the fixed point reached, level -1),
// the rating's time, the check's, and the rating's share of the check.
// difficulty_published: every drawing, the check and the rating timed in
// turns; counters give the median and the worst share, over the drawings
// line logic solves (the ones the report grades) and over all, the
// rating's median and worst time on the first, their levels and their
// largest T.
//
// The count makes the very line solves that the check's own line logic
// makes as it stands (the same order, the same solver), so it costs about
// what line logic costs: on the machine of these figures (AMD EPYC,
// 2.6 GHz, shared with other builds), over the 16 drawings line logic
// solves, a median of 0.62 of the check's time and at worst 0.75, the
// rating itself 0.025 ms median and 0.14 ms at worst (the check does little
// else on them but prepare its board and look for a swappable 2 x 2 square
// first). On a drawing where that square ends the
// check at once, the rating would cost more than the check, but the report
// grades only what line logic solves. The 16 drawings are all facile or
// moyen (T at most 3.1): they are simpler than the published puzzles the
// cuts were measured on.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "pictures.h"
#include "published.h"
#include "solve/check.h"
#include "solve/difficulty.h"

namespace {

using Clock = std::chrono::steady_clock;
using Line = std::vector<std::int32_t>;
using Cells = std::vector<std::uint8_t>;   // 0 unknown, 1 empty, 2 filled

// Runs of filled cells of cells[first + i x stride], i < length.
Line runs_along(const Cells& cells, std::size_t first, std::size_t stride, std::int32_t length)
{
    Line runs;
    std::int32_t run = 0;
    for (std::int32_t i = 0; i <= length; ++i) {
        if (i < length && cells[first + std::size_t(i) * stride] != 0) {
            ++run;
        } else if (run != 0) {
            runs.push_back(run);
            run = 0;
        }
    }
    return runs;
}

// Whether runs can be laid over line, agreeing with its known cells:
// from[j][i], that cells [i, n) hold runs j.. exactly, filled backwards.
bool arrangement_exists(const Line& runs, const Cells& line, std::vector<std::vector<std::uint8_t>>& from)
{
    const std::size_t n = line.size();
    const std::size_t k = runs.size();
    from.assign(k + 1, std::vector<std::uint8_t>(n + 2, 0));
    from[k][n] = 1;
    for (std::size_t i = n; i-- > 0;)
        from[k][i] = line[i] != 2 && from[k][i + 1];
    for (std::size_t j = k; j-- > 0;) {
        const std::size_t run = std::size_t(runs[j]);
        for (std::size_t i = n + 1; i-- > 0;) {
            bool fits = i < n && line[i] != 2 && from[j][i + 1];   // cell i empty
            if (!fits && i + run <= n) {
                bool solid = true;
                for (std::size_t c = i; c < i + run && solid; ++c)
                    solid = line[c] != 1;
                if (solid)
                    fits = i + run == n ? from[j + 1][n] != 0 : line[i + run] != 2 && from[j + 1][i + run + 1];
            }
            from[j][i] = fits;
        }
    }
    return from[0][0] != 0;
}

// The exact deduction by trial: an unknown cell is fixed when its other
// value leaves no arrangement (each tried against the line as it came).
bool trial_line(const Line& runs, Cells& line, std::vector<std::vector<std::uint8_t>>& table)
{
    if (!arrangement_exists(runs, line, table))
        return false;
    Cells tried = line;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != 0)
            continue;
        tried[i] = 2;
        const bool can_fill = arrangement_exists(runs, tried, table);
        tried[i] = 1;
        const bool can_empty = arrangement_exists(runs, tried, table);
        tried[i] = 0;
        if (!can_fill)
            line[i] = 1;
        else if (!can_empty)
            line[i] = 2;
    }
    return true;
}

// The procedure of the score, counted here: rows then columns queued, one
// solve each line taken, the crossing line of each cell fixed queued last
// unless it is waiting already.
solve::Difficulty own_count(const bench::Picture& picture)
{
    const std::int32_t width = picture.width;
    const std::int32_t height = picture.height;
    std::vector<Line> clues;
    for (std::int32_t y = 0; y < height; ++y)
        clues.push_back(runs_along(picture.cells, std::size_t(y) * std::size_t(width), 1, width));
    for (std::int32_t x = 0; x < width; ++x)
        clues.push_back(runs_along(picture.cells, std::size_t(x), std::size_t(width), height));
    Cells grid(picture.cells.size(), 0);
    std::vector<std::int32_t> waiting;
    std::vector<bool> is_waiting(clues.size(), true);
    for (std::int32_t line = 0; line < width + height; ++line)
        waiting.push_back(line);
    std::vector<std::vector<std::uint8_t>> table;
    solve::Difficulty count;
    count.lines = width + height;
    for (std::size_t next = 0; next < waiting.size(); ++next) {
        const std::int32_t line = waiting[next];
        is_waiting[std::size_t(line)] = false;
        ++count.solves;
        const bool row = line < height;
        const std::int32_t length = row ? width : height;
        auto cell = [&](std::int32_t i) {
            return row ? std::size_t(line) * std::size_t(width) + std::size_t(i)
                       : std::size_t(i) * std::size_t(width) + std::size_t(line - height);
        };
        Cells cells;
        for (std::int32_t i = 0; i < length; ++i)
            cells.push_back(grid[cell(i)]);
        if (!trial_line(clues[std::size_t(line)], cells, table))
            return count;
        for (std::int32_t i = 0; i < length; ++i) {
            if (cells[std::size_t(i)] == grid[cell(i)])
                continue;
            grid[cell(i)] = cells[std::size_t(i)];
            const std::int32_t crossing = row ? height + i : i;
            if (!is_waiting[std::size_t(crossing)]) {
                is_waiting[std::size_t(crossing)] = true;
                waiting.push_back(crossing);
            }
        }
    }
    count.solved = std::find(grid.begin(), grid.end(), 0) == grid.end();
    return count;
}

struct Drawing {
    bench::Picture picture;
    Nonogram record;
    solve::Difficulty difficulty;
    bool logic = false;
};

std::vector<Drawing>& drawings()
{
    static std::vector<Drawing> all = [] {
        std::vector<Drawing> made;
        std::vector<bench::Picture> pictures = bench::published_pictures();
        // The other benchmarks' random pictures of published sizes.
        for (bench::Picture& picture : bench::benchmark_pictures())
            if (picture.width <= 100 && picture.height <= 100)
                pictures.push_back(std::move(picture));
        for (bench::Picture& picture : pictures) {
            Nonogram record = bench::to_record(picture);
            made.push_back(Drawing{std::move(picture), std::move(record), {}, false});
        }
        return made;
    }();
    return all;
}

// The rating of drawing checked against the own count and the check; an
// empty string when both hold.
std::string rating_error(Drawing& drawing)
{
    drawing.difficulty = solve::rate_puzzle(drawing.record);
    const solve::Difficulty own = own_count(drawing.picture);
    if (drawing.difficulty.solves != own.solves || drawing.difficulty.lines != own.lines ||
        drawing.difficulty.solved != own.solved)
        return drawing.picture.name + ": the score differs from the own count";
    drawing.logic = solve::check_puzzle(drawing.record).verdict == solve::Verdict::logic;
    if (drawing.logic != drawing.difficulty.solved)
        return drawing.picture.name + ": the rating and the check disagree on line logic";
    return {};
}

double ms_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void set_score_counters(benchmark::State& state, const Drawing& drawing)
{
    state.counters["T"] = double(solve::score_tenths(drawing.difficulty)) / 10;
    state.counters["level"] = drawing.logic ? double(solve::level_of(drawing.difficulty)) : -1;
}

void difficulty_one(benchmark::State& state, std::size_t index)
{
    Drawing& drawing = drawings()[index];
    const std::string error = rating_error(drawing);
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<double> check_ms;
    for (int i = 0; i < 5; ++i) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(solve::check_puzzle(drawing.record).verdict);
        check_ms.push_back(ms_since(start));
    }
    std::vector<double> rate_ms;
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(solve::rate_puzzle(drawing.record).solves);
        rate_ms.push_back(ms_since(start));
    }
    set_score_counters(state, drawing);
    state.counters["rate_ms"] = bench::median(rate_ms);
    state.counters["check_ms"] = bench::median(check_ms);
    state.counters["share"] = bench::median(rate_ms) / bench::median(check_ms);
}

void difficulty_published(benchmark::State& state)
{
    std::vector<Drawing>& all = drawings();
    for (Drawing& drawing : all) {
        const std::string error = rating_error(drawing);
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    std::vector<std::vector<double>> check_ms(all.size());
    std::vector<std::vector<double>> rate_ms(all.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < all.size(); ++i) {
            auto start = Clock::now();
            benchmark::DoNotOptimize(solve::check_puzzle(all[i].record).verdict);
            check_ms[i].push_back(ms_since(start));
            start = Clock::now();
            benchmark::DoNotOptimize(solve::rate_puzzle(all[i].record).solves);
            rate_ms[i].push_back(ms_since(start));
        }
    }
    std::vector<double> shares;
    std::vector<double> logic_shares;
    std::vector<double> logic_rate_ms;
    double most_tenths = 0;
    int levels[4] = {0, 0, 0, 0};
    for (std::size_t i = 0; i < all.size(); ++i) {
        const double share = bench::median(rate_ms[i]) / bench::median(check_ms[i]);
        shares.push_back(share);
        if (!all[i].logic)
            continue;
        logic_shares.push_back(share);
        logic_rate_ms.push_back(bench::median(rate_ms[i]));
        most_tenths = std::max(most_tenths, double(solve::score_tenths(all[i].difficulty)));
        ++levels[int(solve::level_of(all[i].difficulty))];
    }
    auto worst = [](const std::vector<double>& values) {
        return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
    };
    state.counters["drawings"] = double(all.size());
    state.counters["logic"] = double(logic_shares.size());
    state.counters["facile"] = levels[0];
    state.counters["moyen"] = levels[1];
    state.counters["difficile"] = levels[2];
    state.counters["expert"] = levels[3];
    state.counters["most_T"] = most_tenths / 10;
    state.counters["logic_share_median"] = bench::median(logic_shares);
    state.counters["logic_share_worst"] = worst(logic_shares);
    state.counters["logic_rate_ms_median"] = bench::median(logic_rate_ms);
    state.counters["logic_rate_ms_worst"] = worst(logic_rate_ms);
    state.counters["share_median"] = bench::median(shares);
    state.counters["share_worst"] = worst(shares);
}

const bool registered = [] {
    for (std::size_t i = 0; i < drawings().size(); ++i)
        benchmark::RegisterBenchmark(("difficulty/" + drawings()[i].picture.name).c_str(), difficulty_one, i)
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("difficulty_published", difficulty_published)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(20);
    return true;
}();

} // namespace

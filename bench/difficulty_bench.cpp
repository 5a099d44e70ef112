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
// difficulty_pbnsolve_example/NAME: the seven black-and-white puzzles that
// come with pbnsolve, read from ../shared/peers/pbnsolve/examples (an error
// names the folder when they are not there), checked and timed as one
// drawing is. Line logic solves all seven: c++ 25 x 25 is facile (2.2),
// bird3 50 x 70 (8.2), flintstones 30 x 30 (8.7) and olympics 45 x 30
// (6.3) difficile, gentleman 65 x 50 (12.2), owl 50 x 60 (14.4) and bird
// 60 x 50 (17.2) expert; the rating takes 0.5 to 0.9 of the check's time,
// at most 0.7 ms.
//
// The count makes the very line solves that the check's own line logic
// makes as it stands (the same order, the same solver), so it costs about
// what line logic costs: on the machine of these figures (AMD EPYC,
// 2.6 GHz, shared with other builds), over the 16 drawings line logic
// solves, a median of 0.62 of the check's time and at worst 0.75, the
// rating itself 0.025 ms median and 0.14 ms at worst (the check does little
// else on them but prepare its board and look for a swappable 2 x 2 square
// first). On a drawing where that square ends the check at once, the
// rating would cost more than the check, but the report grades only what
// line logic solves. The 16 drawings are all facile or
// moyen (T at most 3.1): they are simpler than the published puzzles the
// cuts were measured on.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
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
// unless it is waiting already. clues holds the rows, then the columns.
solve::Difficulty own_count(std::int32_t width, std::int32_t height, const std::vector<Line>& clues)
{
    Cells grid(std::size_t(width) * std::size_t(height), 0);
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

// A puzzle of the benchmark: a drawing, whose record the program rates and
// checks as it would a picture read, or clues read from a file.
struct Puzzle {
    std::string name;
    std::int32_t width = 0;
    std::int32_t height = 0;
    Nonogram record;                   // no cells for clues from a file
    std::vector<ClueList> column_clues;
    std::vector<ClueList> row_clues;
    std::vector<Line> own_clues;       // rows, then columns, for the own count
    solve::Difficulty difficulty;
    bool logic = false;
};

Puzzle drawn(bench::Picture picture)
{
    Puzzle puzzle;
    puzzle.name = picture.name;
    puzzle.width = picture.width;
    puzzle.height = picture.height;
    for (std::int32_t y = 0; y < picture.height; ++y)
        puzzle.own_clues.push_back(runs_along(picture.cells, std::size_t(y) * std::size_t(picture.width), 1, picture.width));
    for (std::int32_t x = 0; x < picture.width; ++x)
        puzzle.own_clues.push_back(runs_along(picture.cells, std::size_t(x), std::size_t(picture.width), picture.height));
    puzzle.record = bench::to_record(picture);
    return puzzle;
}

std::vector<Puzzle>& drawings()
{
    static std::vector<Puzzle> all = [] {
        std::vector<Puzzle> made;
        for (bench::Picture& picture : bench::published_pictures())
            made.push_back(drawn(std::move(picture)));
        // The other benchmarks' random pictures of published sizes.
        for (bench::Picture& picture : bench::benchmark_pictures())
            if (picture.width <= 100 && picture.height <= 100)
                made.push_back(drawn(std::move(picture)));
        return made;
    }();
    return all;
}

// The black-and-white puzzles that come with pbnsolve, kept beside the
// project, in the .mk format: height and width, a row clue a line, "#",
// a column clue a line; "0" or an empty line is a clue with no run.
const std::filesystem::path clue_folder =
    std::filesystem::path(CARRELUNE_SOURCE_DIR) / ".." / "shared" / "peers" / "pbnsolve" / "examples";
const char* const clue_files[] = {"c++", "flintstones", "olympics", "bird", "gentleman", "owl", "bird3"};

// The puzzle of a clue file; no lines when it cannot be read.
Puzzle read_clue_file(const std::string& name)
{
    Puzzle puzzle;
    puzzle.name = name;
    auto unread = [&] {
        Puzzle none;
        none.name = name;
        return none;
    };
    std::ifstream file(clue_folder / (name + ".mk"));
    std::string text;
    // Lines end in CR LF there.
    auto next_line = [&] {
        if (!std::getline(file, text))
            return false;
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        return true;
    };
    if (!next_line() || !(std::istringstream(text) >> puzzle.height >> puzzle.width))
        return unread();
    auto read_lines = [&](std::int32_t count, std::vector<ClueList>& clues) {
        for (std::int32_t i = 0; i < count && next_line(); ++i) {
            if (text == "#")
                return false;
            std::istringstream numbers(text);
            ClueList clue;
            for (std::int32_t run = 0; numbers >> run;)
                if (run != 0)
                    clue.push_back(run);
            clues.push_back(std::move(clue));
        }
        return std::int32_t(clues.size()) == count;
    };
    if (!read_lines(puzzle.height, puzzle.row_clues) || !next_line() || text != "#" ||
        !read_lines(puzzle.width, puzzle.column_clues))
        return unread();
    puzzle.own_clues = puzzle.row_clues;
    puzzle.own_clues.insert(puzzle.own_clues.end(), puzzle.column_clues.begin(), puzzle.column_clues.end());
    return puzzle;
}

std::vector<Puzzle>& clue_puzzles()
{
    static std::vector<Puzzle> all = [] {
        std::vector<Puzzle> read;
        for (const char* name : clue_files)
            read.push_back(read_clue_file(name));
        return read;
    }();
    return all;
}

bool has_picture(const Puzzle& puzzle)
{
    return puzzle.record.cells != nullptr;
}

solve::Difficulty rate(const Puzzle& puzzle)
{
    return has_picture(puzzle) ? solve::rate_puzzle(puzzle.record)
                               : solve::rate_clues(puzzle.width, puzzle.height, puzzle.column_clues, puzzle.row_clues);
}

solve::Verdict check(const Puzzle& puzzle)
{
    return has_picture(puzzle)
               ? solve::check_puzzle(puzzle.record).verdict
               : solve::check_clues(puzzle.width, puzzle.height, puzzle.column_clues, puzzle.row_clues, nullptr).verdict;
}

// The rating of puzzle checked against the own count and the check; an
// empty string when both hold.
std::string rating_error(Puzzle& puzzle)
{
    if (puzzle.width + puzzle.height == 0)
        return puzzle.name + ": not found or not read in " + clue_folder.string();
    puzzle.difficulty = rate(puzzle);
    const solve::Difficulty own = own_count(puzzle.width, puzzle.height, puzzle.own_clues);
    if (puzzle.difficulty.solves != own.solves || puzzle.difficulty.lines != own.lines ||
        puzzle.difficulty.solved != own.solved)
        return puzzle.name + ": the score differs from the own count";
    puzzle.logic = check(puzzle) == solve::Verdict::logic;
    if (puzzle.logic != puzzle.difficulty.solved)
        return puzzle.name + ": the rating and the check disagree on line logic";
    return {};
}

double ms_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void difficulty_one(benchmark::State& state, Puzzle* puzzle)
{
    const std::string error = rating_error(*puzzle);
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<double> check_ms;
    for (int i = 0; i < 5; ++i) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(check(*puzzle));
        check_ms.push_back(ms_since(start));
    }
    std::vector<double> rate_ms;
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(rate(*puzzle).solves);
        rate_ms.push_back(ms_since(start));
    }
    state.counters["T"] = double(solve::score_tenths(puzzle->difficulty)) / 10;
    state.counters["level"] = puzzle->logic ? double(solve::level_of(puzzle->difficulty)) : -1;
    state.counters["rate_ms"] = bench::median(rate_ms);
    state.counters["check_ms"] = bench::median(check_ms);
    state.counters["share"] = bench::median(rate_ms) / bench::median(check_ms);
}

void difficulty_published(benchmark::State& state)
{
    std::vector<Puzzle>& all = drawings();
    for (Puzzle& drawing : all) {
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
            benchmark::DoNotOptimize(check(all[i]));
            check_ms[i].push_back(ms_since(start));
            start = Clock::now();
            benchmark::DoNotOptimize(rate(all[i]).solves);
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
    for (Puzzle& puzzle : drawings())
        benchmark::RegisterBenchmark(("difficulty/" + puzzle.name).c_str(), difficulty_one, &puzzle)
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("difficulty_published", difficulty_published)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(20);
    for (Puzzle& puzzle : clue_puzzles())
        benchmark::RegisterBenchmark(("difficulty_pbnsolve_example/" + puzzle.name).c_str(), difficulty_one, &puzzle)
            ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace

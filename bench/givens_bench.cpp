// The givens beside the plain greedy method they must never lose to, with
// the time of the check and the givens together.
//
//   bench/carrelune_bench --benchmark_filter=givens
//
// givens_published: the drawings of published.h. givens_drawings: more
// drawings of the published sizes (15 x 15 to 100 x 75)
// made of the shapes published puzzles have: outlines, filled shapes,
// strokes, stripes, small details. givens_random/N: random N x N pictures,
// each cell filled with a probability from 30 to 70 %. givens_999/NAME:
// large pictures (up to 999 x 999), against the work bound.
// givens_python_random/50: the 108 random 50 x 50 pictures that Python's
// random.Random(seed) draws (seeds 1 to 36 at 20, 35 and 50 %), each listed
// with its givens, the reference's and the search's steps.
//
// Each set first checks every result it times: the givens are filled cells
// of the picture, line logic with them fixes every cell, and (unless the
// bound ran out) without any one of them it does not. Where the reference
// is run (pictures up to reference_cells cells), a set fails when the
// program gives more on any picture whose bound it did not spend
// (Givens::bound_spent). Counters: the program's givens in total and the
// reference's, the pictures where the program needs fewer, the median and
// largest time of check plus givens per picture, the search's steps in
// all, and how many times the bound was spent.
//
// What it shows (one run, this code): published, drawings, random 10 to 30
// and the 108 Python pictures never need more givens than the reference on
// any picture, and fewer on some (pair trades; in all 18,146 against
// 18,171 on the Python pictures); the median is well under a millisecond
// to 14 ms. Random 100 x 100 stays near
// 0.46 s as a median, but only because its bound (40000 steps a cell) is
// spent on the pictures of density 0.3 to 0.52: there line logic fixes
// little, a thousand givens or more are needed, and removing any one of
// them leaves some 4000 cells open (a median, measured), so judging each
// one costs a propagation over a large part of the grid (1 to 2 billion
// steps for the thinning of one such picture). The local test keeps only 5
// to 15 % of those givens without a propagation. The largest pictures
// spend the most bound (800 M steps) in under a second here.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/nonogram.h"
#include "pictures.h"
#include "published.h"
#include "python_random.h"
#include "puzzle/clues.h"
#include "solve/board.h"
#include "solve/check.h"
#include "solve/givens.h"

namespace {

using Clock = std::chrono::steady_clock;

// Line logic on a board of the picture, with givens known filled.
struct Logic {
    std::vector<ClueList> columns;
    std::vector<ClueList> rows;
    solve::Board board;
    std::size_t root = 0;

    explicit Logic(const Nonogram& record)
    {
        compute_clues(record, columns, rows);
        solve::prepare_board(board, record.width, record.height, columns, rows, record.cells.get(),
                             std::numeric_limits<std::int64_t>::max());
        for (std::int32_t line = 0; line < solve::line_count(board); ++line)
            solve::enqueue(board, line);
        solve::propagate(board);
        root = board.trail.size();
    }

    std::int64_t unknown_with(const std::vector<std::int32_t>& givens, std::int64_t skip = -1)
    {
        solve::undo(board, root);
        for (std::size_t i = 0; i < givens.size(); ++i)
            if (std::int64_t(i) != skip && board.cells[std::size_t(givens[i])] == solve::unknown)
                solve::set_cell(board, std::size_t(givens[i]), solve::filled);
        solve::propagate(board);
        return board.unknown_count;
    }
};

// The reference: from line logic's fixed point, while a cell is unknown,
// add the unknown filled cell whose addition leaves the fewest unknown cells
// (the first in reading order on a tie); then, in reading order, drop each
// one whose removal still lets line logic fix every cell.
std::vector<std::int32_t> reference_givens(const Nonogram& record)
{
    Logic logic(record);
    solve::Board& board = logic.board;
    std::vector<std::int32_t> chosen;
    while (board.unknown_count != 0) {
        std::int64_t best = -1;
        std::int64_t best_left = 0;
        for (std::size_t cell = 0; cell < board.cells.size(); ++cell) {
            if (board.cells[cell] != solve::unknown || board.guide[cell] != solve::filled)
                continue;
            const std::size_t mark = board.trail.size();
            solve::set_cell(board, cell, solve::filled);
            solve::propagate(board);
            const std::int64_t left = board.unknown_count;
            solve::undo(board, mark);
            if (best < 0 || left < best_left) {
                best = std::int64_t(cell);
                best_left = left;
            }
        }
        chosen.push_back(static_cast<std::int32_t>(best));
        solve::set_cell(board, std::size_t(best), solve::filled);
        solve::propagate(board);
    }
    std::sort(chosen.begin(), chosen.end());
    for (std::size_t i = 0; i < chosen.size();) {
        if (logic.unknown_with(chosen, std::int64_t(i)) == 0)
            chosen.erase(chosen.begin() + std::ptrdiff_t(i));
        else
            ++i;
    }
    return chosen;
}

// Whether givens is a true answer for the picture.
bool givens_hold(const bench::Picture& picture, const Nonogram& record, const solve::Givens& givens)
{
    if (!std::is_sorted(givens.cells.begin(), givens.cells.end()) ||
        std::adjacent_find(givens.cells.begin(), givens.cells.end()) != givens.cells.end())
        return false;
    for (std::int32_t cell : givens.cells)
        if (cell < 0 || std::size_t(cell) >= picture.cells.size() || picture.cells[std::size_t(cell)] == 0)
            return false;
    Logic logic(record);
    if (logic.unknown_with(givens.cells) != 0)
        return false;
    for (std::size_t cell = 0; cell < picture.cells.size(); ++cell)
        if ((logic.board.cells[cell] == solve::filled) != (picture.cells[cell] != 0))
            return false;
    if (!givens.irreducible && !givens.bound_spent)
        return false;
    if (givens.irreducible)
        for (std::size_t i = 0; i < givens.cells.size(); ++i)
            if (logic.unknown_with(givens.cells, std::int64_t(i)) == 0)
                return false;
    return true;
}

// What run_set prints of each picture with list_each.
void list_picture(const bench::Picture& picture, const solve::Givens& givens, std::int64_t reference)
{
    std::fprintf(stderr, "  %-32s givens %5zu  reference %5lld  steps %11lld%s%s%s\n", picture.name.c_str(),
                 givens.cells.size(), static_cast<long long>(reference), static_cast<long long>(givens.steps),
                 givens.bound_spent ? "  bound spent" : "", givens.irreducible ? "" : ", not thinned",
                 reference >= 0 && std::int64_t(givens.cells.size()) > reference && !givens.bound_spent ? "  MORE" : "");
}

// Checks every picture's givens, compares them with the reference on the
// pictures up to reference_cells cells (failing where the program gives
// more without having spent its bound), then times check plus givens.
void run_set(benchmark::State& state, const std::vector<bench::Picture>& pictures, std::size_t reference_cells,
             bool list_each = false)
{
    std::vector<Nonogram> records;
    double program_total = 0;
    double program_compared = 0;
    double reference_total = 0;
    double steps_total = 0;
    int fewer = 0;
    int more = 0;
    int spent = 0;
    int needing = 0;
    double most_memory = 0;
    std::string more_names;
    for (const bench::Picture& picture : pictures) {
        records.push_back(bench::to_record(picture));
        const solve::Givens givens = solve::find_givens(records.back());
        if (!givens_hold(picture, records.back(), givens)) {
            state.SkipWithError(("givens that do not hold: " + picture.name).c_str());
            return;
        }
        program_total += double(givens.cells.size());
        steps_total += double(givens.steps);
        needing += !givens.cells.empty();
        spent += givens.bound_spent;
        most_memory = std::max(most_memory, double(givens.memory_bytes));
        std::int64_t reference = -1;
        if (picture.cells.size() <= reference_cells) {
            reference = std::int64_t(reference_givens(records.back()).size());
            reference_total += double(reference);
            program_compared += double(givens.cells.size());
            fewer += std::int64_t(givens.cells.size()) < reference;
            if (std::int64_t(givens.cells.size()) > reference && !givens.bound_spent) {
                ++more;
                more_names += " " + picture.name;
            }
        }
        if (list_each)
            list_picture(picture, givens, reference);
    }
    if (list_each)
        std::fprintf(stderr, "  in all: givens %.0f, reference %.0f\n", program_compared, reference_total);
    if (more != 0) {
        state.SkipWithError(("more givens than the reference, the bound not spent:" + more_names).c_str());
        return;
    }
    std::vector<double> per_picture;
    for (auto _ : state) {
        for (const Nonogram& record : records) {
            const auto start = Clock::now();
            const solve::CheckResult result = solve::check_puzzle(record);
            if (result.verdict != solve::Verdict::logic)
                benchmark::DoNotOptimize(solve::find_givens(record).cells.size());
            per_picture.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
    }
    state.counters["pictures"] = double(pictures.size());
    state.counters["needing_givens"] = needing;
    state.counters["givens"] = program_total;
    state.counters["givens_compared"] = program_compared;
    state.counters["reference"] = reference_total;
    state.counters["fewer"] = fewer;
    state.counters["more"] = more;
    state.counters["bound_spent"] = spent;
    state.counters["givens_Msteps"] = steps_total / 1e6;
    state.counters["median_ms"] = bench::median(per_picture);
    state.counters["max_ms"] = per_picture.empty() ? 0 : *std::max_element(per_picture.begin(), per_picture.end());
    state.counters["memory_MB"] = most_memory / (1024.0 * 1024.0);
}

std::vector<bench::Picture> random_set(std::int32_t side, int count)
{
    std::vector<bench::Picture> pictures;
    for (int i = 0; i < count; ++i)
        pictures.push_back(bench::random_picture("random", side, side, 14000 + std::uint64_t(side) * 1000 + i,
                                                 30 + (i * 37) % 41));
    return pictures;
}


// Whether the port draws what Python draws: values Python 3 gives for
// random.Random(seed).random(), the 1st, 2nd and 2500th, printed with
// repr, so exact.
bool python_random_holds()
{
    struct Known {
        std::uint32_t seed;
        double first, second, last;
    };
    const Known known[] = {
        {1, 0.13436424411240122, 0.8474337369372327, 0.08342284760295371},
        {9, 0.46300735781502145, 0.37331193139504204, 0.00995530324322158},
        {25, 0.376962302390386, 0.9267885077263207, 0.41724060618557124},
        {36, 0.32870052053309795, 0.983213916576278, 0.9015023523544085},
    };
    for (const Known& k : known) {
        bench::PythonRandom random(k.seed);
        const double first = random.random();
        const double second = random.random();
        double last = second;
        for (int i = 2; i < 2500; ++i)
            last = random.random();
        if (first != k.first || second != k.second || last != k.last)
            return false;
    }
    return true;
}

// 50 x 50 pictures drawn as Python draws them: random.Random(seed), a cell
// filled when random() < density, row by row; seeds 1 to 36 at each of
// the densities 0.2, 0.35 and 0.5.
std::vector<bench::Picture> python_random_set()
{
    std::vector<bench::Picture> pictures;
    for (const double density : {0.2, 0.35, 0.5})
        for (std::uint32_t seed = 1; seed <= 36; ++seed) {
            bench::PythonRandom random(seed);
            const std::string name = "python_random_50x50_d" + std::to_string(int(density * 100 + 0.5)) + "_s" +
                                     std::to_string(seed);
            pictures.push_back(bench::shaped_picture(name, 50, 50, [&](std::int32_t, std::int32_t) {
                return random.random() < density;
            }));
        }
    return pictures;
}

// Large pictures that line logic leaves wide open or solves alone.
std::vector<bench::Picture> large_set()
{
    std::vector<bench::Picture> pictures;
    pictures.push_back(bench::random_picture("random_50", 999, 999, 99950, 50));
    pictures.push_back(bench::random_picture("random_70", 999, 999, 99970, 70));
    pictures.push_back(bench::random_picture("random_84", 999, 999, 99984, 84));
    pictures.push_back(bench::shaped_picture("checker_2x2", 999, 999,
                                             [](std::int32_t x, std::int32_t y) { return (x / 2 + y / 2) % 2 == 0; }));
    pictures.push_back(bench::shaped_picture("diagonal_4", 999, 999,
                                             [](std::int32_t x, std::int32_t y) { return (x + y) % 4 < 2; }));
    pictures.push_back(bench::drawing("drawing_999x999", 999, 999, 1999));
    pictures.push_back(bench::drawing("drawing_400x300", 400, 300, 1400));
    return pictures;
}

const bool registered = [] {
    benchmark::RegisterBenchmark("givens_published",
                                 [](benchmark::State& state) {
                                     static const std::vector<bench::Picture> pictures = bench::published_pictures();
                                     run_set(state, pictures, 100 * 75, true);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("givens_drawings", [](benchmark::State& state) { run_set(state, bench::published_size_drawings(), 100 * 75); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    for (std::int32_t side : {10, 15, 20, 30})
        benchmark::RegisterBenchmark(("givens_random/" + std::to_string(side)).c_str(),
                                     [side](benchmark::State& state) { run_set(state, random_set(side, 40), 30 * 30); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    for (std::int32_t side : {50, 100})
        benchmark::RegisterBenchmark(("givens_random/" + std::to_string(side)).c_str(),
                                     [side](benchmark::State& state) { run_set(state, random_set(side, 20), 0); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    benchmark::RegisterBenchmark("givens_python_random/50",
                                 [](benchmark::State& state) {
                                     if (!python_random_holds()) {
                                         state.SkipWithError("the Mersenne Twister port draws unlike Python");
                                         return;
                                     }
                                     static const std::vector<bench::Picture> pictures = python_random_set();
                                     run_set(state, pictures, 50 * 50, true);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("givens_999", [](benchmark::State& state) { run_set(state, large_set(), 0); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    return true;
}();

} // namespace

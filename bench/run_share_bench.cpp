// What the puzzle check and the search for givens cost beside the whole run,
// on the drawings of published sizes (bench/published.h).
//
//   bench/carrelune_bench --benchmark_filter=run_share
//
// run_share/published: for each drawing, the whole run through the scripted
// platform (reading, sheets, files, check, givens; the offer answered No) and
// the check plus the givens alone, each the median of five. Counters give
// the median and largest share of the run that the check and the givens
// take (the label names the drawing of the largest), their share of all the
// runs together, and the median run. Before timing, every drawing's givens are
// checked: none where line logic solves the drawing, otherwise a set with
// which line logic fixes every cell to the drawing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <string>
#include <vector>

#include "bmp_fixture.h"
#include "core/nonogram.h"
#include "core/run.h"
#include "pictures.h"
#include "published.h"
#include "scripted_platform.h"
#include "solve/board.h"
#include "solve/check.h"
#include "solve/givens.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The check as the run does it: givens only when line logic stops short,
// from the fixed point the check's line logic reached.
std::size_t check_and_givens(const Nonogram& record)
{
    solve::LineState fixed_point;
    const solve::CheckResult result = solve::check_puzzle(record, solve::default_step_bound, &fixed_point);
    if (result.verdict == solve::Verdict::logic)
        return 0;
    return solve::find_givens(record, fixed_point).cells.size();
}

// Whether line logic, with the givens known filled, fixes every cell to
// the drawing; and no givens exactly when line logic alone does.
bool givens_hold(const bench::Picture& picture, const Nonogram& record)
{
    const solve::CheckResult result = solve::check_puzzle(record);
    const solve::Givens givens = solve::find_givens(record);
    if ((result.verdict == solve::Verdict::logic) != givens.cells.empty())
        return false;
    std::vector<ClueList> column_clues;
    std::vector<ClueList> row_clues;
    compute_clues(record, column_clues, row_clues);
    solve::Board board;
    solve::prepare_board(board, picture.width, picture.height, column_clues, row_clues, picture.cells.data(),
                         std::numeric_limits<std::int64_t>::max());
    for (std::int32_t cell : givens.cells) {
        if (picture.cells[std::size_t(cell)] == 0)
            return false;
        solve::set_cell(board, std::size_t(cell), solve::filled);
    }
    for (std::int32_t line = 0; line < solve::line_count(board); ++line)
        solve::enqueue(board, line);
    if (solve::propagate(board) != solve::Flow::ok || board.unknown_count != 0)
        return false;
    for (std::size_t cell = 0; cell < picture.cells.size(); ++cell)
        if ((board.cells[cell] == solve::filled) != (picture.cells[cell] != 0))
            return false;
    return true;
}

void run_share(benchmark::State& state)
{
    const std::vector<bench::Picture> pictures = bench::published_pictures();
    std::vector<Nonogram> records;
    for (const bench::Picture& picture : pictures) {
        records.push_back(bench::to_record(picture));
        if (!givens_hold(picture, records.back())) {
            state.SkipWithError(("givens that do not hold on " + picture.name).c_str());
            return;
        }
    }
    std::vector<double> shares;
    std::vector<double> runs;
    double solve_total = 0;
    double run_total = 0;
    double worst_share = 0;
    std::string worst;
    for (auto _ : state) {
        shares.clear();
        runs.clear();
        solve_total = run_total = worst_share = 0;
        fixture::ScratchFolder folder;
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            const std::string path = (folder.path() / "picture.bmp").string();
            fixture::write_file(path, bench::to_mono_bmp(pictures[i]));
            std::vector<double> run_ms;
            std::vector<double> solve_ms;
            for (int repeat = 0; repeat < 5; ++repeat) {
                scripted::reset();
                scripted::set_default_answer(false);
                scripted::queue_file(path);
                cell_width = cell_height = 10;
                Clock::time_point start = Clock::now();
                run();
                run_ms.push_back(ms_since(start));
                start = Clock::now();
                benchmark::DoNotOptimize(check_and_givens(records[i]));
                solve_ms.push_back(ms_since(start));
            }
            runs.push_back(bench::median(run_ms));
            shares.push_back(bench::median(solve_ms) / bench::median(run_ms));
            solve_total += bench::median(solve_ms);
            run_total += bench::median(run_ms);
            if (shares.back() > worst_share) {
                worst_share = shares.back();
                worst = pictures[i].name;
            }
        }
    }
    state.counters["pictures"] = double(pictures.size());
    state.counters["median_share"] = bench::median(shares);
    state.counters["max_share"] = worst_share;
    state.counters["total_share"] = run_total > 0 ? solve_total / run_total : 0;
    state.SetLabel("largest share: " + worst);
    state.counters["median_run_ms"] = bench::median(runs);
}

} // namespace

BENCHMARK(run_share)->Name("run_share/published")->Iterations(1)->Unit(benchmark::kMillisecond);

// --check on many pictures in one call, against one call for each picture;
// and whole runs of the program on two cores.
//
//   bench/carrelune_bench --benchmark_filter=check_mode
//   bench/carrelune_bench --benchmark_filter=whole_run_two_cores
//
// check_mode/published_107: the 107 drawings of published sizes (the 27 of
// published.h and the 80 of published_size_drawings) as BMP files; the real
// program run as a user runs it, once with all 107 pictures and 107 times
// with one (each the median of three rounds). The target: one call takes at
// most a third of the time of the single calls. Counters: both times, their
// ratio (one_call / single_calls), and for scale the time of 107 ordinary
// runs of the program (sheets and page written, the questions answered No).
//
// Before timing, the report of the one call is checked line by line against
// the single calls (the same JSON for every picture, in the order given) and
// against the check in this process (the verdict "logic" exactly where line
// logic solves the drawing).
//
// What it shows (one run, this code, 15 threads, eight checks at once):
// the one call 312 ms, the 107 single calls 1525 ms (ratio 0.20), the 107
// ordinary runs 2250 ms. The one call is about as long as its slowest
// pictures' checks and givens (a quarter of a second); the single calls
// pay a process start and a reading each on one thread.
//
// whole_run_two_cores/NAME: the 999 x 999 pictures on which line logic
// works longest (random with every k-th row or column filled, k = 2 to 8,
// framed stripes, dense and half-filled random), each run as a user runs
// it, every question answered No, with the program kept to cores 0 and 1
// by `taskset -c 0,1` (so the check takes two threads). Before timing, the
// run's messages (the verdict and the count of givens among them) and its
// two sheets must be those of the same run on every core. Three timed runs:
// counters give the median and the worst in ms, the label the verdict and
// whether the run keeps within 2 s.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bmp_fixture.h"
#include "pictures.h"
#include "published.h"
#include "solve/check.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string shell_quoted(const std::string& text)
{
    std::string result = "'";
    for (char c : text)
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

// Runs a shell command; its standard output, or nothing when it ends with a
// status other than 0 or 1.
bool run_shell(const std::string& command, std::string* out, const std::filesystem::path& scratch)
{
    const std::filesystem::path file = scratch / "out.txt";
    const int status = std::system((command + " > " + shell_quoted(file.string())).c_str());
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) > 1)
        return false;
    if (out != nullptr) {
        std::ifstream stream(file, std::ios::binary);
        std::ostringstream text;
        text << stream.rdbuf();
        *out = text.str();
    }
    return true;
}

double ms_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void check_mode(benchmark::State& state)
{
    std::vector<bench::Picture> pictures = bench::published_pictures();
    for (const bench::Picture& picture : bench::published_size_drawings())
        pictures.push_back(picture);
    fixture::ScratchFolder folder;
    const std::filesystem::path scratch = folder.path() / "scratch";
    std::filesystem::create_directories(scratch);
    std::vector<std::string> paths;
    for (const bench::Picture& picture : pictures) {
        paths.push_back((folder.path() / (picture.name + ".bmp")).string());
        fixture::write_file(paths.back(), bench::to_mono_bmp(picture));
    }
    const std::string program = shell_quoted(CARRELUNE_EXE);
    std::string all = program + " --check --json";
    for (const std::string& path : paths) {
        all += ' ';
        all += shell_quoted(path);
    }

    // The one call's report against the single calls and the check here.
    std::string together;
    if (!run_shell(all, &together, scratch)) {
        state.SkipWithError("--check on every picture failed");
        return;
    }
    std::istringstream lines(together);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        std::string line, alone;
        std::getline(lines, line);
        if (!run_shell(program + " --check --json " + shell_quoted(paths[i]), &alone, scratch) || alone != line + "\n") {
            state.SkipWithError(("not the same report alone and together: " + pictures[i].name).c_str());
            return;
        }
        const bool logic = line.find("\"verdict\": \"logic\"") != std::string::npos;
        if (logic != (solve::check_puzzle(bench::to_record(pictures[i])).verdict == solve::Verdict::logic)) {
            state.SkipWithError(("not the check's verdict: " + pictures[i].name).c_str());
            return;
        }
    }

    std::vector<double> one_call, single_calls, plain_runs;
    for (auto _ : state) {
        for (int round = 0; round < 3; ++round) {
            Clock::time_point start = Clock::now();
            run_shell(all, nullptr, scratch);
            one_call.push_back(ms_since(start));
            start = Clock::now();
            for (const std::string& path : paths)
                run_shell(program + " --check " + shell_quoted(path), nullptr, scratch);
            single_calls.push_back(ms_since(start));
        }
        // Ordinary runs, in a folder of their own, every question answered
        // No (an empty line), without a display.
        const std::filesystem::path sheets = folder.path() / "sheets";
        std::filesystem::create_directories(sheets);
        const Clock::time_point start = Clock::now();
        for (const std::string& path : paths)
            run_shell("cd " + shell_quoted(sheets.string()) + " && printf '\\n\\n\\n\\n' | env -u DISPLAY -u WAYLAND_DISPLAY " +
                          program + " " + shell_quoted(path),
                      nullptr, scratch);
        plain_runs.push_back(ms_since(start));
    }
    const double one = bench::median(one_call), single = bench::median(single_calls);
    state.counters["pictures"] = double(paths.size());
    state.counters["one_call_ms"] = one;
    state.counters["single_calls_ms"] = single;
    state.counters["ratio"] = one / single;
    state.counters["plain_runs_ms"] = bench::median(plain_runs);
    state.SetLabel(one * 3 <= single ? "within a third" : "MORE THAN A THIRD");
}

// The whole program on a 999 x 999 picture, as a user runs it on a laptop
// with two cores: reading, sheets, page, the puzzle check and its givens,
// every question answered No. The program runs under `taskset -c 0,1`, so
// it sees two cores and its check takes two threads.
void whole_run_two_cores(benchmark::State& state, bench::Picture (*draw)())
{
    const bench::Picture picture = draw();
    fixture::ScratchFolder folder;
    const std::filesystem::path scratch = folder.path() / "scratch";
    const std::filesystem::path sheets = folder.path() / "sheets";
    std::filesystem::create_directories(scratch);
    std::filesystem::create_directories(sheets);
    const std::string path = (folder.path() / "picture.bmp").string();
    fixture::write_file(path, bench::to_mono_bmp(picture));
    const std::string run = "cd " + shell_quoted(sheets.string()) +
                            " && printf '\\n\\n\\n\\n' | env -u DISPLAY -u WAYLAND_DISPLAY ";
    const std::string program = shell_quoted(CARRELUNE_EXE) + " " + shell_quoted(path);
    const std::string two_cores = "taskset -c 0,1 ";
    if (!run_shell(two_cores + "true", nullptr, scratch)) {
        state.SkipWithError("taskset cannot keep the program to cores 0 and 1");
        return;
    }

    // What the run says and the sheets it writes must not depend on the
    // cores: on all of them and on two, the same messages (the verdict and
    // the count of givens among them) and the same files.
    const auto sheets_now = [&] {
        const fixture::Bytes puzzle = fixture::read_file(sheets / "out.bmp");
        const fixture::Bytes solution = fixture::read_file(sheets / "solution.bmp");
        return std::make_pair(bench::fnv1a(puzzle), bench::fnv1a(solution));
    };
    std::string said_all, said_two;
    if (!run_shell(run + program, &said_all, scratch)) {
        state.SkipWithError("the run on every core failed");
        return;
    }
    const auto sheets_all = sheets_now();
    if (!run_shell(run + two_cores + program, &said_two, scratch)) {
        state.SkipWithError("the run on two cores failed");
        return;
    }
    if (said_two != said_all || sheets_now() != sheets_all) {
        state.SkipWithError("the run on two cores differs from the run on every core");
        return;
    }
    std::string report;
    if (!run_shell(two_cores + shell_quoted(CARRELUNE_EXE) + " --check --json " + shell_quoted(path), &report,
                   scratch)) {
        state.SkipWithError("--check failed");
        return;
    }
    const std::size_t verdict = report.find("\"verdict\": \"");
    const std::string verdict_name =
        verdict == std::string::npos ? "?" : report.substr(verdict + 12, report.find('"', verdict + 12) - verdict - 12);

    std::vector<double> runs;
    for (auto _ : state) {
        for (int round = 0; round < 3; ++round) {
            const Clock::time_point start = Clock::now();
            run_shell(run + two_cores + program, nullptr, scratch);
            runs.push_back(ms_since(start));
        }
    }
    const double median = bench::median(runs);
    const double worst = *std::max_element(runs.begin(), runs.end());
    state.counters["median_ms"] = median;
    state.counters["worst_ms"] = worst;
    state.SetLabel(verdict_name + (worst <= 2000 ? ", within 2 s" : median <= 2000 ? ", median within 2 s, worst over"
                                                                                    : ", OVER 2 S"));
}

bench::Picture every_5th_row() { return bench::every_5th_row_picture(999); }
template <std::int32_t k, bool columns>
bench::Picture every_kth() { return bench::every_kth_line_picture(k, columns, 999); }
bench::Picture stripes_13() { return bench::framed_stripes_picture("stripes_13_in_frame", 999, 5, 7, 13, 6); }
bench::Picture stripes_17() { return bench::framed_stripes_picture("stripes_17_in_frame", 999, 7, 13, 17, 8); }
template <std::int32_t steep>
bench::Picture stripes_11() { return bench::framed_stripes_picture("stripes_11_in_frame", 999, 1, steep, 11, 5); }
bench::Picture random_84() { return bench::random_picture("random_84", 999, 999, 99984, 84); }
bench::Picture random_50() { return bench::random_picture("random_50", 999, 999, 99950, 50); }

struct WholeRun {
    const char* name;
    bench::Picture (*draw)();
};

// The 999 x 999 pictures on which line logic works longest, from the line
// logic benchmark.
const WholeRun whole_runs[] = {
    {"random_50_every_2nd_row", every_kth<2, false>},    {"random_50_every_3rd_row", every_kth<3, false>},
    {"random_50_every_4th_row", every_kth<4, false>},    {"random_50_every_5th_row", every_5th_row},
    {"random_50_every_6th_row", every_kth<6, false>},    {"random_50_every_7th_row", every_kth<7, false>},
    {"random_50_every_8th_row", every_kth<8, false>},    {"random_50_every_2nd_column", every_kth<2, true>},
    {"random_50_every_3rd_column", every_kth<3, true>},  {"random_50_every_4th_column", every_kth<4, true>},
    {"random_50_every_5th_column", every_kth<5, true>},  {"random_50_every_6th_column", every_kth<6, true>},
    {"random_50_every_7th_column", every_kth<7, true>},  {"random_50_every_8th_column", every_kth<8, true>},
    {"stripes_13_in_frame", stripes_13},                 {"stripes_17_in_frame", stripes_17},
    {"stripes_2_11_in_frame", stripes_11<2>},            {"stripes_3_11_in_frame", stripes_11<3>},
    {"random_84", random_84},                            {"random_50", random_50},
};

const bool whole_runs_registered = [] {
    for (const WholeRun& subject : whole_runs)
        benchmark::RegisterBenchmark((std::string("whole_run_two_cores/") + subject.name).c_str(),
                                     [draw = subject.draw](benchmark::State& state) { whole_run_two_cores(state, draw); })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace

BENCHMARK(check_mode)->Name("check_mode/published_107")->Iterations(1)->Unit(benchmark::kMillisecond);

// --check on many pictures in one call, against one call for each picture.
//
//   bench/carrelune_bench --benchmark_filter=check_mode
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
#include <benchmark/benchmark.h>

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
    for (const std::string& path : paths)
        all += " " + shell_quoted(path);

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

} // namespace

BENCHMARK(check_mode)->Name("check_mode/published_107")->Iterations(1)->Unit(benchmark::kMillisecond);

// A 999 x 999 picture as PNG against the same cells as a 1-bit BMP: the
// whole run's time and its peak memory. Targets: the PNG run takes at most
// 1.1 times the BMP run, and its peak memory is at most the BMP run's plus
// the decoded picture (8 bytes a pixel as 16-bit RGBA). Both runs must first
// write the same sheets.
//
// Time: the two runs alternate, fifteen of each, and the medians are
// compared (counter time_ratio); the reading alone is timed beside them
// (read_ms_bmp, read_ms_png). Memory: each run is made once more in a
// child process of its own, whose peak resident size the system reports
// (counters peak_MB_bmp, peak_MB_png, extra_peak_MB, decoded_MB).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "bmp/bmp_reader.h"
#include "bmp_fixture.h"
#include "core/nonogram.h"
#include "core/run.h"
#include "core/texts.h"
#include "pictures.h"
#include "png_fixture.h"
#include "scripted_platform.h"

namespace {

using Clock = std::chrono::steady_clock;

// The picture as a PNG of the given kind: 1-bit grey (the smallest file) or
// 8-bit RGB (the most samples a pixel among opaque pictures).
fixture::Bytes to_png(const bench::Picture& picture, bool rgb)
{
    fixture::Bytes scanlines;
    std::vector<std::uint32_t> samples;
    for (std::int32_t y = 0; y < picture.height; ++y) {
        samples.clear();
        for (std::int32_t x = 0; x < picture.width; ++x) {
            const bool filled = picture.cells[static_cast<std::size_t>(y) * picture.width + x] != 0;
            for (int channel = 0; channel < (rgb ? 3 : 1); ++channel)
                samples.push_back(filled ? 0 : (rgb ? 255 : 1));
        }
        const fixture::Bytes row = fixture::scanline(samples, rgb ? 8 : 1);
        scanlines.insert(scanlines.end(), row.begin(), row.end());
    }
    return fixture::png_file({static_cast<std::uint32_t>(picture.width), static_cast<std::uint32_t>(picture.height),
                              static_cast<std::uint8_t>(rgb ? 8 : 1), static_cast<std::uint8_t>(rgb ? 2 : 0)},
                             scanlines);
}

// One whole run on the file, answering No to every question; true when it
// ended with the success message (or the check's verdict right after it).
bool run_once(const std::string& path)
{
    cell_width = cell_height = 10;
    scripted::reset();
    scripted::set_default_answer(false);
    scripted::queue_file(path);
    run();
    const auto& calls = scripted::calls();
    return (!calls.empty() && calls.back().text == texts::success) ||
           (calls.size() >= 2 && calls[calls.size() - 2].text == texts::success);
}

double ms_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Peak resident size in MB of a child process that makes one run on path;
// negative when the run failed or no child could be made.
double peak_mb_of_run(const std::string& path)
{
#if defined(__linux__)
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0)
        _exit(run_once(path) ? 0 : 1);
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return static_cast<double>(usage.ru_maxrss) / 1024.0;   // ru_maxrss is in KiB
#else
    (void)path;
    return -1;
#endif
}

void png_against_bmp(benchmark::State& state, bool rgb)
{
    fixture::ScratchFolder folder;
    // A drawing that line logic solves at once, so that the reading weighs
    // as much as it can in the run: a disc with a square window.
    const bench::Picture picture = bench::shaped_picture("disc_999x999", 999, 999, [](std::int32_t x, std::int32_t y) {
        const std::int64_t dx = x - 499;
        const std::int64_t dy = y - 499;
        const bool window = dx > -150 && dx < 150 && dy > -150 && dy < 150;
        return dx * dx + dy * dy < 480 * 480 && !window;
    });
    const std::string bmp = (folder.path() / "picture.bmp").string();
    const std::string png = (folder.path() / "picture.png").string();
    fixture::write_file(bmp, bench::to_mono_bmp(picture));
    fixture::write_file(png, to_png(picture, rgb));

    // The same sheets from both files, before anything is timed.
    if (!run_once(bmp)) {
        state.SkipWithError("the BMP run did not succeed");
        return;
    }
    const fixture::Bytes solution = fixture::read_file("solution.bmp");
    const fixture::Bytes puzzle = fixture::read_file("out.bmp");
    if (!run_once(png) || fixture::read_file("solution.bmp") != solution || fixture::read_file("out.bmp") != puzzle) {
        state.SkipWithError("the PNG run does not write the BMP run's sheets");
        return;
    }

    std::vector<double> bmp_ms;
    std::vector<double> png_ms;
    std::vector<double> bmp_read_ms;
    std::vector<double> png_read_ms;
    for (auto _ : state) {
        for (int repeat = 0; repeat < 15; ++repeat) {
            Clock::time_point start = Clock::now();
            run_once(bmp);
            bmp_ms.push_back(ms_since(start));
            start = Clock::now();
            run_once(png);
            png_ms.push_back(ms_since(start));
            for (const auto& [path, times] : {std::pair{&bmp, &bmp_read_ms}, std::pair{&png, &png_read_ms}}) {
                Nonogram nonogram;
                start = Clock::now();
                benchmark::DoNotOptimize(read_picture_file(nonogram, *path));
                times->push_back(ms_since(start));
                release(nonogram);
            }
        }
    }
    state.counters["read_ms_bmp"] = bench::median(bmp_read_ms);
    state.counters["read_ms_png"] = bench::median(png_read_ms);
    const double bmp_median = bench::median(bmp_ms);
    const double png_median = bench::median(png_ms);
    state.counters["bmp_ms"] = bmp_median;
    state.counters["png_ms"] = png_median;
    state.counters["time_ratio"] = bmp_median > 0 ? png_median / bmp_median : 0;

    const double bmp_peak = peak_mb_of_run(bmp);
    const double png_peak = peak_mb_of_run(png);
    if (bmp_peak < 0 || png_peak < 0) {
        state.SkipWithError("no peak memory measured (a child process failed)");
        return;
    }
    state.counters["peak_MB_bmp"] = bmp_peak;
    state.counters["peak_MB_png"] = png_peak;
    state.counters["extra_peak_MB"] = png_peak - bmp_peak;
    state.counters["decoded_MB"] = 8.0 * picture.width * picture.height / (1024.0 * 1024.0);
    state.counters["file_kB"] = static_cast<double>(std::filesystem::file_size(png)) / 1024.0;
}

const bool registered = [] {
    benchmark::RegisterBenchmark("png_against_bmp/grey1_999x999", png_against_bmp, false)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("png_against_bmp/rgb8_999x999", png_against_bmp, true)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    return true;
}();

} // namespace

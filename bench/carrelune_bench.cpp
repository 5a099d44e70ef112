// Timings of the whole program and of each stage, for pictures made here,
// beside the floor: the least memory traffic any renderer of these sheets
// needs. Every benchmark checks its output once against the plain
// reference rendering (reference.h) before it times anything, and fails
// when they differ.
//
// Run from a build folder:  bench/carrelune_bench
// A quick check that everything still runs and matches:
//   bench/carrelune_bench --benchmark_min_time=0.01
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "bmp/bmp_reader.h"
#include "bmp/mono_writer.h"
#include "bmp_fixture.h"
#include "core/nonogram.h"
#include "core/run.h"
#include "core/texts.h"
#include "pictures.h"
#include "puzzle/clues.h"
#include "reference.h"
#include "render/canvas.h"
#include "scripted_platform.h"

namespace {

using Clock = std::chrono::steady_clock;

// What the reference rendering says a picture must give, kept as
// checksums so that the large sheets need not stay in memory.
struct Expected {
    std::int32_t cell_size = 0;
    std::int32_t canvas_width = 0;
    std::int32_t canvas_height = 0;
    bench::Clues column_clues;
    bench::Clues row_clues;
    std::uint64_t puzzle_canvas = 0;
    std::uint64_t solution_canvas = 0;
    std::uint64_t puzzle_file = 0;
    std::uint64_t solution_file = 0;
    std::size_t file_size = 0;
};

struct Subject {
    bench::Picture picture;
    std::string bmp_path;   // the picture as a 1-bit BMP file
    std::unique_ptr<Expected> expected;
    double floor_seconds = 0;         // per run, from the floor benchmarks just before
    double fresh_floor_seconds = 0;
};

std::vector<Subject>& subjects()
{
    static std::vector<Subject> all;
    return all;
}

const Expected& expected_of(Subject& subject)
{
    if (!subject.expected) {
        const bench::ReferenceSheets sheets = bench::reference_sheets(subject.picture);
        auto expected = std::make_unique<Expected>();
        expected->cell_size = sheets.cell_size;
        expected->canvas_width = sheets.canvas_width;
        expected->canvas_height = sheets.canvas_height;
        expected->column_clues = sheets.column_clues;
        expected->row_clues = sheets.row_clues;
        expected->puzzle_canvas = bench::fnv1a(sheets.puzzle);
        expected->solution_canvas = bench::fnv1a(sheets.solution);
        const auto puzzle_file = bench::reference_mono_bmp(sheets.puzzle, sheets.canvas_width, sheets.canvas_height);
        expected->puzzle_file = bench::fnv1a(puzzle_file);
        expected->file_size = puzzle_file.size();
        expected->solution_file = bench::fnv1a(
            bench::reference_mono_bmp(sheets.solution, sheets.canvas_width, sheets.canvas_height));
        subject.expected = std::move(expected);
    }
    return *subject.expected;
}

void set_cell_size(std::int32_t size)
{
    cell_width = size;
    cell_height = size;
}

std::uint64_t canvas_checksum(const Nonogram& nonogram, const std::uint8_t* canvas)
{
    return bench::fnv1a(canvas, std::size_t{nonogram.canvas_width} * nonogram.canvas_height);
}

// A record as the reader leaves it, with the cell size the reader picks.
Nonogram loaded(Subject& subject)
{
    set_cell_size(10);
    Nonogram nonogram;
    load_bmp_picture(nonogram, subject.bmp_path.c_str());
    return nonogram;
}

struct Puzzle {
    std::vector<ClueList> column_clues;
    std::vector<ClueList> row_clues;
    std::int32_t row_band_width = 0;
    std::int32_t column_band_height = 0;
};

Puzzle clues_of(const Nonogram& nonogram)
{
    Puzzle puzzle;
    compute_clues(nonogram, puzzle.column_clues, puzzle.row_clues);
    measure_clue_bands(nonogram, puzzle.column_clues, puzzle.row_clues, puzzle.row_band_width,
                       puzzle.column_band_height);
    return puzzle;
}

std::uint64_t file_checksum(const char* name, std::size_t& size)
{
    const fixture::Bytes bytes = fixture::read_file(name);
    size = bytes.size();
    return bench::fnv1a(bytes);
}

// Ends the benchmark with an error unless ok; true when it may go on.
bool check(benchmark::State& state, bool ok, const char* what)
{
    if (!ok)
        state.SkipWithError(what);
    return ok;
}

void run_program(const Subject& subject)
{
    set_cell_size(10);
    scripted::reset();
    scripted::queue_file(subject.bmp_path);
    run();
}

// --- flushing to the device ------------------------------------------

// What durability costs: the whole run with every fsync passed on to the
// system, and with each answered at once. This program's own fsync stands in
// for the C library's (the linker prefers a definition in the executable to
// one in a shared library, for the calls of the program's code), so the
// file-replacement code runs unchanged either way. Each run's calls are
// counted before timing, so that a build where the stand-in is not used
// fails instead of timing the same thing twice.
bool flushing = true;
long flush_calls = 0;

// A run flushes each of its three new files and, after the moves, the folder
// twice: once after the sheets, once after the page.
constexpr long flushes_per_run = 5;

} // namespace

#if defined(__linux__)
extern "C" int fsync(int fd)
{
    ++flush_calls;
    if (!flushing)
        return 0;
    return static_cast<int>(syscall(SYS_fsync, fd));
}
#endif

namespace {

// --- the whole program -------------------------------------------------

void pipeline(benchmark::State& state, Subject* subject, bool flush)
{
    const Expected& expected = expected_of(*subject);
    flushing = flush;
    flush_calls = 0;
    run_program(*subject);
#if defined(__linux__)
    if (!check(state, flush_calls == flushes_per_run, "the run's calls to fsync were not seen"))
        return;
#else
    if (!check(state, flush, "flushing can only be turned off on Linux"))
        return;
#endif
    std::size_t solution_size = 0;
    std::size_t puzzle_size = 0;
    const bool sheets_ok = file_checksum("solution.bmp", solution_size) == expected.solution_file &&
                           file_checksum("out.bmp", puzzle_size) == expected.puzzle_file &&
                           solution_size == expected.file_size && puzzle_size == expected.file_size;
    const fixture::Bytes page = fixture::read_file("out.html");
    const bool page_ok = std::string(page.begin(), page.end()).find("<IMG SRC=\"out.bmp\"") != std::string::npos &&
                         page.size() == 104;
    // The success message, then at most the puzzle check's verdict box.
    const auto& calls = scripted::calls();
    const bool told = (!calls.empty() && calls.back().text == texts::success) ||
                      (calls.size() >= 2 && calls[calls.size() - 2].text == texts::success);
    if (!check(state, sheets_ok, "the sheet files differ from the reference rendering") ||
        !check(state, page_ok, "out.html is not the page") || !check(state, told, "no success message"))
        return;

    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        run_program(*subject);
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    flushing = true;
    const double per_run = state.iterations() > 0 ? seconds / static_cast<double>(state.iterations()) : 0;
    if (subject->floor_seconds > 0)
        state.counters["ratio_to_floor"] = per_run / subject->floor_seconds;
    if (subject->fresh_floor_seconds > 0)
        state.counters["ratio_to_fresh_floor"] = per_run / subject->fresh_floor_seconds;
    state.counters["sheet_MB"] = static_cast<double>(expected.canvas_width) * expected.canvas_height / 1e6;
}

// --- the floor -----------------------------------------------------------

// Eight canvas bytes (0 or 1, leftmost first) as one byte of 1-bit pixels,
// leftmost pixel in the top bit. The multiplication moves byte k's low bit
// to bit 63 - k without carries, since no two partial products overlap.
inline std::uint8_t pack_eight(const std::uint8_t* pixels)
{
    std::uint64_t word;
    std::memcpy(&word, pixels, 8);
    return static_cast<std::uint8_t>(((word & 0x0101010101010101ull) * 0x8040201008040201ull) >> 56);
}

// One canvas row into 1-bit file bytes, padded with zero bits to 4 bytes.
void floor_pack_row(const std::uint8_t* pixels, std::uint32_t width, std::uint8_t* out, std::uint32_t row_length)
{
    const std::uint32_t whole = width / 8;
    for (std::uint32_t i = 0; i < whole; ++i)
        out[i] = pack_eight(pixels + 8 * i);
    std::memset(out + whole, 0, row_length - whole);
    for (std::uint32_t x = 8 * whole; x < width; ++x)
        out[whole] |= static_cast<std::uint8_t>(pixels[x] << (7 - x % 8));
}

// Memory as a new run of the program gets it: straight from the kernel,
// which maps and clears each page on first touch, and given back when the
// round ends. mmap is used directly so that the allocator's own reuse of
// freed blocks, which a single run never sees, plays no part. A large
// block is asked for 2 MB pages, as the program asks for its canvases.
class FreshBlock {
public:
    explicit FreshBlock(std::size_t size) : size_(size)
    {
#if defined(__linux__)
        void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        data_ = static_cast<std::uint8_t*>(p);
#if defined(MADV_HUGEPAGE)
        if (size >= (std::size_t{32} << 20))
            madvise(p, size, MADV_HUGEPAGE);
#endif
#else
        data_ = new std::uint8_t[size];
#endif
    }
    ~FreshBlock()
    {
#if defined(__linux__)
        munmap(data_, size_);
#else
        delete[] data_;
#endif
    }
    FreshBlock(const FreshBlock&) = delete;
    FreshBlock& operator=(const FreshBlock&) = delete;
    std::uint8_t* get() const { return data_; }

private:
    std::size_t size_;
    std::uint8_t* data_;
};

// Two canvases of the sheet's size, each filled with one memset, one copied
// into the other, and both packed row by row into one reused row buffer.
// The plain floor allocates the canvases once, outside the timing; the
// fresh floor allocates and frees them in every round, as every run of the
// program must (the kernel then clears each new page before it is used).
void floor(benchmark::State& state, Subject* subject, bool fresh)
{
    const Expected& expected = expected_of(*subject);
    const std::uint32_t width = static_cast<std::uint32_t>(expected.canvas_width);
    const std::uint32_t height = static_cast<std::uint32_t>(expected.canvas_height);
    const std::size_t size = std::size_t{width} * height;
    const std::uint32_t row_length = (width + 31) / 32 * 4;
    auto first = std::make_unique_for_overwrite<std::uint8_t[]>(size);
    auto second = std::make_unique_for_overwrite<std::uint8_t[]>(size);
    std::vector<std::uint8_t> row(row_length);
    // Mapped before the timing starts, so that no round pays for it.
    std::memset(first.get(), 1, size);
    std::memset(second.get(), 1, size);

    // The packing is the writer's work: check it on the real puzzle sheet.
    {
        Nonogram nonogram = loaded(*subject);
        Puzzle puzzle = clues_of(nonogram);
        build_canvases(nonogram, puzzle.column_clues, puzzle.row_clues, puzzle.row_band_width,
                       puzzle.column_band_height);
        // The 62 header bytes come from the writer; the rows from the floor.
        if (!check(state, write_mono_bmp(nonogram, "floor.bmp", nonogram.puzzle_canvas.get()) == WriteOutcome::written,
                   "cannot write floor.bmp"))
            return;
        const fixture::Bytes written = fixture::read_file("floor.bmp");
        std::uint64_t hash = bench::fnv1a(written.data(), 62);
        for (std::uint32_t r = 0; r < height; ++r) {
            floor_pack_row(nonogram.puzzle_canvas.get() + std::size_t{height - 1 - r} * width, width, row.data(),
                           row_length);
            hash = bench::fnv1a(row.data(), row_length, hash);
        }
        if (!check(state, hash == expected.puzzle_file, "the floor's packing differs from the reference"))
            return;
    }

    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        std::optional<FreshBlock> fresh_first;
        std::optional<FreshBlock> fresh_second;
        std::uint8_t* a = first.get();
        std::uint8_t* b = second.get();
        if (fresh) {
            a = fresh_first.emplace(size).get();
            b = fresh_second.emplace(size).get();
        }
        std::memset(a, 1, size);
        std::memset(b, 1, size);
        std::memcpy(b, a, size);
        for (const std::uint8_t* canvas : {a, b})
            for (std::uint32_t r = 0; r < height; ++r) {
                floor_pack_row(canvas + std::size_t{height - 1 - r} * width, width, row.data(), row_length);
                benchmark::DoNotOptimize(row.data());
                benchmark::ClobberMemory();
            }
        fresh_first.reset();
        fresh_second.reset();
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    if (state.iterations() > 0)
        (fresh ? subject->fresh_floor_seconds : subject->floor_seconds) =
            seconds / static_cast<double>(state.iterations());
}

// --- the stages alone ----------------------------------------------------

void reading(benchmark::State& state, Subject* subject)
{
    {
        const Nonogram nonogram = loaded(*subject);
        const bool same = nonogram.width == subject->picture.width && nonogram.height == subject->picture.height &&
                          std::equal(subject->picture.cells.begin(), subject->picture.cells.end(),
                                     nonogram.cells.get());
        if (!check(state, same, "the cells read differ from the picture"))
            return;
    }
    scripted::set_default_answer(false);
    Nonogram nonogram;
    for (auto _ : state) {
        load_bmp_picture(nonogram, subject->bmp_path.c_str());
        benchmark::DoNotOptimize(nonogram.cells.get());
    }
    release(nonogram);
}

void clues(benchmark::State& state, Subject* subject)
{
    const Expected& expected = expected_of(*subject);
    const Nonogram nonogram = loaded(*subject);
    {
        const Puzzle puzzle = clues_of(nonogram);
        std::size_t most_entries = 0;
        for (const auto& list : expected.column_clues)
            most_entries = std::max(most_entries, list.size());
        const bool same = puzzle.column_clues == expected.column_clues && puzzle.row_clues == expected.row_clues &&
                          expected.canvas_height - puzzle.column_band_height ==
                              (expected.cell_size + 1) * nonogram.height + nonogram.height / 5 + 3 &&
                          puzzle.column_band_height == 6 * static_cast<std::int32_t>(most_entries) + 1;
        if (!check(state, same, "the clues differ from the reference"))
            return;
    }
    for (auto _ : state) {
        Puzzle puzzle = clues_of(nonogram);
        benchmark::DoNotOptimize(puzzle.row_band_width);
    }
}

void canvases(benchmark::State& state, Subject* subject)
{
    const Expected& expected = expected_of(*subject);
    Nonogram nonogram = loaded(*subject);
    // Drawing gives every empty list its 0, which draws exactly what the
    // empty list drew, so the lists can serve every round unchanged.
    Puzzle puzzle = clues_of(nonogram);
    build_canvases(nonogram, puzzle.column_clues, puzzle.row_clues, puzzle.row_band_width, puzzle.column_band_height);
    const bool same = nonogram.canvas_width == expected.canvas_width &&
                      nonogram.canvas_height == expected.canvas_height &&
                      canvas_checksum(nonogram, nonogram.puzzle_canvas.get()) == expected.puzzle_canvas &&
                      canvas_checksum(nonogram, nonogram.solution_canvas.get()) == expected.solution_canvas;
    if (!check(state, same, "the canvases differ from the reference"))
        return;
    for (auto _ : state) {
        nonogram.puzzle_canvas.reset();
        nonogram.solution_canvas.reset();
        build_canvases(nonogram, puzzle.column_clues, puzzle.row_clues, puzzle.row_band_width,
                       puzzle.column_band_height);
        benchmark::DoNotOptimize(nonogram.solution_canvas.get());
    }
}

void encoding(benchmark::State& state, Subject* subject, bool solution)
{
    const Expected& expected = expected_of(*subject);
    Nonogram nonogram = loaded(*subject);
    Puzzle puzzle = clues_of(nonogram);
    build_canvases(nonogram, puzzle.column_clues, puzzle.row_clues, puzzle.row_band_width, puzzle.column_band_height);
    const std::uint8_t* canvas = solution ? nonogram.solution_canvas.get() : nonogram.puzzle_canvas.get();
    const char* name = solution ? "solution.bmp" : "out.bmp";
    const bool written = write_mono_bmp(nonogram, name, canvas) == WriteOutcome::written;
    std::size_t size = 0;
    const bool same = written && file_checksum(name, size) == (solution ? expected.solution_file : expected.puzzle_file) &&
                      size == expected.file_size;
    if (!check(state, same, "the file differs from the reference"))
        return;
    for (auto _ : state)
        write_mono_bmp(nonogram, name, canvas);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(size));
}

void register_all()
{
    for (Subject& subject : subjects()) {
        const std::string& name = subject.picture.name;
        Subject* s = &subject;
        benchmark::RegisterBenchmark(("floor/" + name).c_str(), floor, s, false)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("fresh_floor/" + name).c_str(), floor, s, true)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("pipeline_without_flush/" + name).c_str(), pipeline, s, false)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("pipeline/" + name).c_str(), pipeline, s, true)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("stage_read/" + name).c_str(), reading, s)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("stage_clues/" + name).c_str(), clues, s)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("stage_canvases/" + name).c_str(), canvases, s)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("stage_encode_solution/" + name).c_str(), encoding, s, true)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("stage_encode_puzzle/" + name).c_str(), encoding, s, false)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Every file goes to a scratch folder that is removed at the end.
    fixture::ScratchFolder folder;
    for (bench::Picture& picture : bench::benchmark_pictures()) {
        Subject subject;
        subject.bmp_path = (folder.path() / (picture.name + ".bmp")).string();
        fixture::write_file(subject.bmp_path, bench::to_mono_bmp(picture));
        subject.picture = std::move(picture);
        subjects().push_back(std::move(subject));
    }
    register_all();
    // A benchmark that failed its check has reported an error; make the
    // exit status say so too.
    class FailureCounter : public benchmark::ConsoleReporter {
    public:
        FailureCounter() : ConsoleReporter(OO_Tabular) {}
        bool failed = false;
        void ReportRuns(const std::vector<Run>& runs) override
        {
            for (const Run& run : runs)
                failed = failed || run.error_occurred;
            ConsoleReporter::ReportRuns(runs);
        }
    } reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.failed ? 1 : 0;
}

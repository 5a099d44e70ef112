// The makers' modes: --check over many pictures side by side, and --export.
#include "maker/modes.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <string>

#include "bmp/bmp_reader.h"
#include "core/texts.h"
#include "core/workers.h"
#include "export/formats.h"
#include "maker/report.h"
#include "platform/utf8.h"
#include "puzzle/clues.h"
#include "solve/board.h"
#include "solve/check.h"
#include "solve/givens.h"

namespace maker {

namespace {

// Checks at once at most: one check of a 999 x 999 picture can take tens of
// megabytes, and a check of a large picture shares its line logic among up
// to eight threads of its own.
constexpr std::int32_t most_checks_at_once = 8;

// Reads a picture into the record, swapped on request; the refusal, or an
// empty view. A folder is named as such: the reader, which opens it on some
// systems, would call it a picture it cannot read.
std::string_view read_picture(Nonogram& nonogram, const std::filesystem::path& path, bool invert)
{
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        return texts::is_a_folder;
    const std::string_view refusal = read_picture_file(nonogram, path);
    if (refusal.empty() && invert)
        invert_cells(nonogram);
    return refusal;
}

// The pictures of one --check, shared by the threads that check them: each
// takes the next picture not yet taken. The report is written by the
// caller's thread alone, in the order given, as far as the pictures are
// done, whenever it finishes one of its own, and at the end.
struct Batch {
    const std::vector<std::filesystem::path>* pictures = nullptr;
    bool invert = false;
    bool json = false;
    const Write* out = nullptr;
    std::vector<Report> reports;
    std::unique_ptr<std::atomic<bool>[]> done;
    std::atomic<std::size_t> next{0};
    // Held while a picture is read: the reader sets the process's cell size
    // for the sheets, which these modes do not draw, and reading is cheap
    // beside checking, so the pictures are read one at a time.
    std::atomic_flag reading = ATOMIC_FLAG_INIT;
    std::size_t written = 0;   // reports written so far
};

void write_done_reports(Batch& batch)
{
    const std::size_t count = batch.pictures->size();
    for (; batch.written < count && batch.done[batch.written].load(std::memory_order_acquire); ++batch.written) {
        const std::string name = utf8::of_path((*batch.pictures)[batch.written]);
        const Report& report = batch.reports[batch.written];
        (*batch.out)(batch.json ? json_line(name, report) : paragraph(name, report));
    }
}

// Holds Batch::reading for its lifetime. The wait is short: one picture's
// reading, while the thread that waits has nothing else to do.
struct ReadingTurn {
    explicit ReadingTurn(std::atomic_flag& flag) : flag(flag)
    {
        while (flag.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~ReadingTurn() { flag.clear(std::memory_order_release); }
    ReadingTurn(const ReadingTurn&) = delete;
    ReadingTurn& operator=(const ReadingTurn&) = delete;
    std::atomic_flag& flag;
};

Report check_one(Batch& batch, const std::filesystem::path& path)
{
    Report report;
    try {
        Nonogram nonogram;
        std::string_view refusal;
        {
            const ReadingTurn turn(batch.reading);
            refusal = read_picture(nonogram, path, batch.invert);
        }
        if (refusal.empty())
            report = check_record(nonogram);
        report.refusal = refusal;
    } catch (const std::bad_alloc&) {
        report = Report{};
        report.refusal = texts::out_of_memory;
    }
    return report;
}

void check_some(void* context, std::int32_t index)
{
    Batch& batch = *static_cast<Batch*>(context);
    const std::size_t count = batch.pictures->size();
    for (;;) {
        const std::size_t taken = batch.next.fetch_add(1, std::memory_order_relaxed);
        if (taken >= count)
            return;
        batch.reports[taken] = check_one(batch, (*batch.pictures)[taken]);
        batch.done[taken].store(true, std::memory_order_release);
        if (index == 0)
            write_done_reports(batch);
    }
}

} // namespace

int check_pictures(const std::vector<std::filesystem::path>& pictures, bool invert, bool json, const Write& out)
{
    Batch batch;
    batch.pictures = &pictures;
    batch.invert = invert;
    batch.json = json;
    batch.out = &out;
    batch.reports.resize(pictures.size());
    batch.done = std::make_unique<std::atomic<bool>[]>(pictures.size());
    const auto at_once = static_cast<std::int32_t>(
        std::min<std::size_t>({std::size_t(workers::hardware_threads()), std::size_t(most_checks_at_once),
                               std::max<std::size_t>(pictures.size(), 1)}));
    workers::Pool* pool = workers::start(at_once);
    workers::run(pool, check_some, &batch);
    workers::stop(pool);
    write_done_reports(batch);

    std::size_t logic = 0, unreadable = 0;
    for (const Report& report : batch.reports) {
        if (!report.refusal.empty())
            ++unreadable;
        else if (report.verdict == solve::Verdict::logic)
            ++logic;
    }
    if (!json && pictures.size() > 1) {
        // Appended a piece at a time: GCC 12 warns falsely (-Wrestrict) on
        // "\n" + text.
        std::string summary = "\n";
        summary.append(platform::utf8_from_1252(texts::check_summary(pictures.size(), logic, unreadable)));
        summary.push_back('\n');
        out(summary);
    }
    if (unreadable > 0)
        return 2;
    return logic == pictures.size() ? 0 : 1;
}

int export_picture(const std::filesystem::path& picture, command_line::Format format, bool invert,
                   const Write& out, const Write& error)
{
    const std::string name = utf8::of_path(picture);
    auto refuse = [&](std::string_view reason) {
        error(name + " : " + platform::utf8_from_1252(reason) + "\n");
        return 2;
    };
    std::string text;
    try {
        Nonogram nonogram;
        const std::string_view refusal = read_picture(nonogram, picture, invert);
        if (!refusal.empty())
            return refuse(refusal);
        if (format == command_line::Format::pattern && nonogram.width == 1 && nonogram.height == 1) {
            release(nonogram);
            return refuse(texts::pattern_too_small);
        }
        formats::Puzzle puzzle;
        puzzle.title = utf8::of_path(picture.stem());
        puzzle.width = nonogram.width;
        puzzle.height = nonogram.height;
        compute_clues(nonogram, puzzle.column_clues, puzzle.row_clues);
        puzzle.cells = std::span<const std::uint8_t>(nonogram.cells.get(),
                                                     std::size_t(nonogram.width) * std::size_t(nonogram.height));
        std::vector<std::int32_t> givens;
        switch (format) {
        case command_line::Format::non:
            text = formats::non(puzzle);
            break;
        case command_line::Format::xml:
            text = formats::xml(puzzle);
            break;
        case command_line::Format::pattern:
            // The givens the run offers where line logic does not reach the
            // picture, so that the puzzle that opens is the sheet after a Yes.
            if (solve::LineState fixed_point;
                solve::check_puzzle(nonogram, solve::default_step_bound, &fixed_point).verdict != solve::Verdict::logic)
                givens = solve::find_givens(nonogram, fixed_point).cells;
            puzzle.givens = givens;
            text = formats::pattern(puzzle);
            break;
        }
        release(nonogram);
    } catch (const std::bad_alloc&) {
        return refuse(texts::out_of_memory);
    }
    out(text);
    return 0;
}

} // namespace maker

// The run sequence: dialog, picture, clues, sheets, page, the puzzle check
// and its offer of givens.
#include "core/run.h"

#include <algorithm>
#include <cassert>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "bmp/bmp_reader.h"
#include "bmp/mono_writer.h"
#include "core/file_replace.h"
#include "core/texts.h"
#include "platform/platform.h"
#include "puzzle/clues.h"
#include "render/canvas.h"
#include "solve/board.h"
#include "solve/check.h"
#include "solve/givens.h"

namespace {

// The page that shows the puzzle sheet, 104 bytes on one line.
constexpr std::string_view html_page =
    "<HTML><BODY><CENTER>Quenholt creation...<P><br><br><IMG SRC=\"out.bmp\" width=100%></CENTER></BODY></HTML>";
static_assert(html_page.size() == 104);

void tell(std::string_view text)
{
    platform::message_ok(texts::caption, text);
}

// The verdict of the puzzle check on the cells just drawn, as its box says
// it; nothing when line logic alone solves the puzzle. Only the text and
// line logic's fixed point (for the givens) leave here: the rest of the
// check's memory is freed on return.
std::optional<std::string> verdict_text(const Nonogram& nonogram, solve::LineState& fixed_point)
{
    return ::verdict_text(solve::check_puzzle(nonogram, solve::default_step_bound, &fixed_point));
}

// The clues, the bands they need and the canvases: both, or the puzzle
// canvas alone; then givens blacked in on the puzzle canvas. The clues are
// freed on return, before anything is written.
void draw(Nonogram& nonogram, bool with_solution, std::span<const std::int32_t> givens)
{
    std::vector<ClueList> column_clues;
    std::vector<ClueList> row_clues;
    compute_clues(nonogram, column_clues, row_clues);
    std::int32_t row_band_width = 0;
    std::int32_t column_band_height = 0;
    measure_clue_bands(nonogram, column_clues, row_clues, row_band_width, column_band_height);
    if (with_solution)
        build_canvases(nonogram, column_clues, row_clues, row_band_width, column_band_height);
    else
        build_puzzle_canvas(nonogram, column_clues, row_clues, row_band_width, column_band_height);
    black_in_cells(nonogram, row_band_width, column_band_height, givens);
}

// Draws the puzzle sheet again with the givens blacked in and puts it in
// place of the earlier one, which stays whole if that fails. Only the
// puzzle canvas is drawn, and freed once written, so this takes at most
// what the first drawing of the sheets took.
void redraw_with_givens(Nonogram& nonogram, std::span<const std::int32_t> givens, const char* puzzle_file_name)
{
    draw(nonogram, false, givens);
    const bool written = replace_file(puzzle_file_name, [&](std::FILE* file) {
        return write_mono_bmp_to(nonogram, nonogram.puzzle_canvas.get(), file);
    });
    nonogram.puzzle_canvas.reset();
    if (!written)
        tell(texts::cannot_write(puzzle_file_name));
}

// Whether count givens are more than a quarter of the picture's filled
// cells, so many that the puzzle sheet with them would be nearly the
// solution sheet (a noisy picture on which the search spent its bound takes
// every filled cell it left open).
bool too_many_givens(const Nonogram& nonogram, std::size_t count)
{
    const std::size_t cells = static_cast<std::size_t>(nonogram.width) * static_cast<std::size_t>(nonogram.height);
    const auto filled = static_cast<std::size_t>(std::count(nonogram.cells.get(), nonogram.cells.get() + cells, 1));
    return count * 4 > filled;
}

// Says what the puzzle check found about the cells just drawn, once every
// file is in place and the canvases are freed. Where line logic does not
// reach the picture, the same box offers the givens (filled cells printed
// beforehand, so that line logic reaches it) and Yes redraws the puzzle
// sheet with them; when they would be more than a quarter of the filled
// cells, the box offers nothing and says so. Nothing is shown when line
// logic alone solves the puzzle.
void tell_verdict(Nonogram& nonogram, const char* puzzle_file_name)
{
    std::vector<std::int32_t> givens;
    std::optional<std::string> verdict;
    {
        solve::LineState fixed_point;
        verdict = verdict_text(nonogram, fixed_point);
        if (!verdict)
            return;
        givens = solve::find_givens(nonogram, fixed_point).cells;
    }
    // Line logic left a cell open, so at least one given is needed.
    assert(!givens.empty());
    if (too_many_givens(nonogram, givens.size())) {
        tell(std::string(*verdict).append(" ").append(texts::givens_too_many(givens.size())));
        return;
    }
    const std::string text = std::string(*verdict).append(" ").append(texts::givens_offer(givens.size()));
    if (platform::message_yes_no(texts::caption, text))
        redraw_with_givens(nonogram, givens, puzzle_file_name);
}

} // namespace

std::optional<std::string> verdict_text(const solve::CheckResult& result)
{
    const std::int32_t row = result.row + 1;
    const std::int32_t column = result.column + 1;
    switch (result.verdict) {
    case solve::Verdict::guessing:
        return texts::needs_guessing(row, column);
    case solve::Verdict::several:
        return texts::several_solutions(row, column);
    case solve::Verdict::undecided:
        return texts::too_hard_to_check(row, column);
    case solve::Verdict::logic:
    case solve::Verdict::no_solution:   // a picture always solves its own clues
        break;
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> choose_picture_file()
{
    return platform::open_file_dialog(texts::file_type_description, texts::file_type_pattern);
}

void build_puzzle(Nonogram& nonogram)
{
    if (nonogram.width == 0)
        return;
    draw(nonogram, true, {});
}

bool write_sheets(Nonogram& nonogram, const char* puzzle_file_name, const char* solution_file_name)
{
    // Nothing drawn (no picture was read): no file is touched, nothing said.
    if (nonogram.canvas_width == 0 || nonogram.canvas_height == 0)
        return false;
    // The two sheets are replaced as a pair: a puzzle sheet beside the
    // solution of another picture would be worse than either old pair.
    // Success is announced only once both are in place.
    const NewFile sheets[] = {
        {solution_file_name,
         [&](std::FILE* file) { return write_mono_bmp_to(nonogram, nonogram.solution_canvas.get(), file); }},
        {puzzle_file_name,
         [&](std::FILE* file) { return write_mono_bmp_to(nonogram, nonogram.puzzle_canvas.get(), file); }},
    };
    const std::size_t failed = replace_files(sheets);
    if (failed < std::size(sheets)) {
        tell(texts::cannot_write(failed == 0 ? solution_file_name : puzzle_file_name));
        return false;
    }
    tell(texts::success);
    return true;
}

void write_html_page()
{
    const char* const name = "out.html";
    const bool written = replace_file(name, [](std::FILE* file) {
        return std::fwrite(html_page.data(), 1, html_page.size(), file) == html_page.size();
    });
    if (!written)
        tell(texts::cannot_write(name));
}

int run(const std::optional<std::filesystem::path>& picture)
{
    try {
        const std::optional<std::filesystem::path> path = picture ? picture : choose_picture_file();
        if (!path) {
            tell(texts::goodbye);
            return 0;
        }
        Nonogram nonogram;
        load_bmp_picture(nonogram, *path);
        build_puzzle(nonogram);
        const bool written = write_sheets(nonogram, "out.bmp", "solution.bmp");
        write_html_page();
        if (written) {
            // Every file is on disk; the sheets' memory goes back before the
            // check, so the run's peak does not grow.
            nonogram.puzzle_canvas.reset();
            nonogram.solution_canvas.reset();
            tell_verdict(nonogram, "out.bmp");
        }
        release(nonogram);
    } catch (const std::bad_alloc&) {
        // The record's buffers are freed on the way out; no file was replaced
        // by anything incomplete, and a redraw that ran out left the earlier
        // puzzle sheet in place.
        tell(texts::out_of_memory);
    }
    return 0;
}

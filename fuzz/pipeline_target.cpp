// Fuzz target: the whole pipeline on whatever picture the reader accepts, up
// to both canvases and the two sheet files, which are read back and compared
// with the canvases pixel by pixel. The picture is read answering No and
// answering Yes to the inversion question; the last input byte picks which
// of the two goes on through the pipeline.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bmp/bmp_reader.h"
#include "bmp/mono_writer.h"
#include "core/run.h"
#include "fuzz_support.h"
#include "scripted_platform.h"

namespace {

using fuzz::require;

std::uint32_t le32(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    return static_cast<std::uint32_t>(bytes[offset]) | (static_cast<std::uint32_t>(bytes[offset + 1]) << 8) |
           (static_cast<std::uint32_t>(bytes[offset + 2]) << 16) |
           (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
}

std::size_t count_black(const std::uint8_t* canvas, std::size_t size)
{
    std::size_t black = 0;
    for (std::size_t i = 0; i < size; ++i) {
        require(canvas[i] <= 1, "a canvas byte that is neither 0 nor 1");
        black += canvas[i] == 0;
    }
    return black;
}

// The sheet file must be the 62-byte header and the canvas rows, bottom row
// first, one bit per pixel, leftmost pixel in the top bit, fill bits 0.
void check_sheet_file(const Nonogram& nonogram, const std::uint8_t* canvas, const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::size_t width = nonogram.canvas_width;
    const std::size_t height = nonogram.canvas_height;
    const std::size_t row_length = (width + 31) / 32 * 4;
    require(file.size() == 62 + row_length * height, "sheet file size");
    require(file[0] == 'B' && file[1] == 'M' && le32(file, 2) == file.size() && le32(file, 10) == 62,
            "sheet file header");
    require(le32(file, 18) == width && le32(file, 22) == height, "sheet size in its header");
    std::vector<std::uint8_t> expected(row_length);
    for (std::size_t y = 0; y < height; ++y) {
        std::fill(expected.begin(), expected.end(), 0);
        for (std::size_t x = 0; x < width; ++x)
            expected[x / 8] |= static_cast<std::uint8_t>(canvas[y * width + x] << (7 - x % 8));
        const std::uint8_t* row = file.data() + 62 + (height - 1 - y) * row_length;
        require(std::equal(expected.begin(), expected.end(), row), "sheet file row");
    }
}

void build_and_write(Nonogram& nonogram)
{
    const std::size_t cells = static_cast<std::size_t>(nonogram.width) * static_cast<std::size_t>(nonogram.height);
    std::size_t filled = 0;
    for (std::size_t i = 0; i < cells; ++i)
        filled += nonogram.cells[i];

    build_puzzle(nonogram);
    require(nonogram.puzzle_canvas && nonogram.solution_canvas, "a picture without canvases");
    // The sheet is wider than the grid's cells and lines; a size that wrapped
    // around 16 bits would not be.
    require(nonogram.canvas_width > static_cast<std::int64_t>(cell_width + 1) * nonogram.width &&
                nonogram.canvas_height > static_cast<std::int64_t>(cell_height + 1) * nonogram.height,
            "sheet smaller than its grid");
    const std::size_t size = static_cast<std::size_t>(nonogram.canvas_width) * nonogram.canvas_height;
    // The solution is the puzzle sheet plus one black square per filled cell.
    for (std::size_t i = 0; i < size; ++i)
        require(nonogram.solution_canvas[i] <= nonogram.puzzle_canvas[i], "solution lighter than the puzzle");
    const std::size_t square = static_cast<std::size_t>(cell_width - 2) * static_cast<std::size_t>(cell_height - 2);
    require(count_black(nonogram.solution_canvas.get(), size) ==
                count_black(nonogram.puzzle_canvas.get(), size) + filled * square,
            "solution squares");

    const std::string solution = (fuzz::scratch_folder() / "solution.bmp").string();
    const std::string puzzle = (fuzz::scratch_folder() / "out.bmp").string();
    require(write_mono_bmp(nonogram, solution.c_str(), nonogram.solution_canvas.get()) == WriteOutcome::written,
            "solution.bmp not written");
    require(write_mono_bmp(nonogram, puzzle.c_str(), nonogram.puzzle_canvas.get()) == WriteOutcome::written,
            "out.bmp not written");
    check_sheet_file(nonogram, nonogram.solution_canvas.get(), solution);
    check_sheet_file(nonogram, nonogram.puzzle_canvas.get(), puzzle);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = fuzz::write_picture(data, size);
    // Read with No, then with Yes: Yes swaps every cell, and only when the
    // question was asked.
    Nonogram as_read;
    scripted::reset();
    fuzz::reset_cell_sizes();
    load_bmp_picture(as_read, path.c_str());
    if (!fuzz::check_loaded(as_read))
        return 0;
    const bool asked = !scripted::calls().empty();
    Nonogram inverted;
    scripted::reset();
    scripted::set_default_answer(true);
    fuzz::reset_cell_sizes();
    load_bmp_picture(inverted, path.c_str());
    fuzz::check_loaded(inverted);
    require(inverted.width == as_read.width && inverted.height == as_read.height, "same file, other size");
    const std::size_t cells = static_cast<std::size_t>(as_read.width) * static_cast<std::size_t>(as_read.height);
    for (std::size_t i = 0; i < cells; ++i)
        require(inverted.cells[i] == (asked ? 1 - as_read.cells[i] : as_read.cells[i]), "inversion");

    // A sheet has about (cell size + 1)^2 pixels a cell; beyond this many cells
    // a run under the sanitizers takes more than a fraction of a second. Long
    // thin pictures (999 x 4, clues of three digits) stay within it.
    constexpr std::size_t max_cells = 4096;
    if (cells <= max_cells)
        build_and_write((data[size - 1] & 1) != 0 ? inverted : as_read);
    release(as_read);
    release(inverted);
    return 0;
}

// Grid layout: sheet size, grid lines with every fifth separator doubled,
// clue bands, and the filled squares of the solution sheet and of the givens.
//
// Drawing only ever blackens pixels, so a sheet is white less the union of
// everything drawn on it, whatever the order. build_canvases uses that to
// touch each canvas row about once: every row of the grid is the same row
// of vertical lines, so that row is made once and copied; a row with a
// horizontal line gets one clipped run of black; the solution sheet is
// copied row by row from the puzzle sheet through a mask that blackens the
// squares of that row's filled cells. A sheet of a 999 x 999 picture is
// about 16 000 x 16 000 bytes, so the number of passes over it is the cost.
#include "render/canvas.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>

#include "render/digits.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

// A new canvas of size bytes, its contents undefined. On Linux a large one
// is backed with 2 MB pages where the kernel agrees: the canvases of a large
// sheet are hundreds of megabytes, all written at once, and having them
// mapped 4 KB at a time costs more than drawing them. Smaller blocks are
// left alone, since the allocator recycles those without the kernel.
std::unique_ptr<std::uint8_t[]> new_canvas(std::size_t size)
{
    auto canvas = std::make_unique_for_overwrite<std::uint8_t[]>(size);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::size_t large = std::size_t{32} << 20;
    if (size < large)
        return canvas;
    constexpr std::uintptr_t huge_page = std::uintptr_t{2} << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(canvas.get());
    const std::uintptr_t first = (begin + huge_page - 1) & ~(huge_page - 1);
    const std::uintptr_t last = (begin + size) & ~(huge_page - 1);
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
    return canvas;
}

// [first, first + length) cut to [0, limit), in 64 bits so that no sum
// overflows; empty when begin >= end.
struct Span {
    std::int64_t begin;
    std::int64_t end;
};

Span clip(std::int64_t first, std::int64_t length, std::int64_t limit)
{
    const std::int64_t begin = std::max<std::int64_t>(first, 0);
    const std::int64_t end = std::min<std::int64_t>(first + std::max<std::int64_t>(length, 0), limit);
    return {begin, end};
}

std::uint8_t* row_of(std::uint8_t* canvas, std::uint16_t canvas_width, std::int64_t y)
{
    return canvas + static_cast<std::size_t>(y) * canvas_width;
}

// solution = puzzle AND keep, where keep holds 0xFF for a pixel that stays
// and 0 for one that turns black. Blocks of a fixed 32 bytes, so that the
// compiler turns the inner loop into vector instructions.
void copy_masked(std::uint8_t* solution, const std::uint8_t* puzzle, const std::uint8_t* keep, std::size_t size)
{
    constexpr std::size_t block = 32;
    std::size_t i = 0;
    for (; i + block <= size; i += block) {
        std::uint8_t pixels[block];
        std::uint8_t mask[block];
        std::memcpy(pixels, puzzle + i, block);
        std::memcpy(mask, keep + i, block);
        for (std::size_t b = 0; b < block; ++b)
            pixels[b] &= mask[b];
        std::memcpy(solution + i, pixels, block);
    }
    for (; i < size; ++i)
        solution[i] = puzzle[i] & keep[i];
}

// Where a grid's lines and cells go along one axis, from the band's edge: a
// line before every cell, a second one before every fifth, two after the
// last. The columns and the rows are laid out alike.
void lay_out_axis(std::int32_t band, std::int32_t count, std::int32_t cell_size, std::vector<std::int32_t>& cell_start,
                  std::vector<std::int32_t>& line_at)
{
    cell_start.reserve(static_cast<std::size_t>(std::max(count, 0)));
    std::int32_t at = band;
    for (std::int32_t i = 0; i < count; ++i) {
        line_at.push_back(at++);
        if (i % 5 == 0)
            line_at.push_back(at++);
        cell_start.push_back(at);
        at += cell_size;
    }
    line_at.push_back(at);
    line_at.push_back(at + 1);
}

// The pixels of a filled cell's square along one axis, from the cell's
// first interior pixel: the interior less a one-pixel margin, cut to the
// canvas. The solution sheet and the givens black exactly these.
Span square_span(std::int32_t cell_start, std::int32_t cell_size, std::int64_t limit)
{
    return clip(std::int64_t{cell_start} + 1, cell_size - 2, limit);
}

} // namespace

void draw_vertical_line(Nonogram& nonogram, std::int32_t x, std::int32_t first_y, std::int32_t length)
{
    if (x < 0 || x >= nonogram.canvas_width)
        return;
    const Span rows = clip(first_y, length, nonogram.canvas_height);
    std::uint8_t* canvas = nonogram.puzzle_canvas.get();
    for (std::int64_t y = rows.begin; y < rows.end; ++y)
        row_of(canvas, nonogram.canvas_width, y)[x] = 0;
}

void draw_horizontal_line(Nonogram& nonogram, std::int32_t y, std::int32_t first_x, std::int32_t length)
{
    if (y < 0 || y >= nonogram.canvas_height)
        return;
    const Span columns = clip(first_x, length, nonogram.canvas_width);
    if (columns.begin < columns.end)
        std::memset(row_of(nonogram.puzzle_canvas.get(), nonogram.canvas_width, y) + columns.begin, 0,
                    static_cast<std::size_t>(columns.end - columns.begin));
}

namespace {

// Draws the puzzle sheet on puzzle_canvas and, when with_solution, the
// solution sheet on solution_canvas; see build_canvases.
void draw_sheets(Nonogram& nonogram, std::vector<ClueList>& column_clues, std::vector<ClueList>& row_clues,
                 std::int32_t row_band_width, std::int32_t column_band_height, bool with_solution)
{
    const std::int32_t width = nonogram.width;
    const std::int32_t height = nonogram.height;
    // Each cell takes its interior and one line; every fifth line is doubled
    // (width / 5 of them, plus the left border's second line).
    const std::int32_t grid_width = (cell_width + 1) * width + width / 5 + 2;
    const std::int32_t grid_height = (cell_height + 1) * height + height / 5 + 2;
    // The extra pixel holds the doubled line in front of a last, partial
    // group of five columns (or rows).
    nonogram.canvas_width = static_cast<std::uint16_t>(row_band_width + grid_width + 1);
    nonogram.canvas_height = static_cast<std::uint16_t>(column_band_height + grid_height + 1);
    const std::uint16_t canvas_width = nonogram.canvas_width;
    const std::uint16_t canvas_height = nonogram.canvas_height;

    const std::size_t size = static_cast<std::size_t>(canvas_width) * canvas_height;
    nonogram.puzzle_canvas = new_canvas(size);
    if (with_solution)
        nonogram.solution_canvas = new_canvas(size);
    std::uint8_t* const puzzle = nonogram.puzzle_canvas.get();
    std::uint8_t* const solution = with_solution ? nonogram.solution_canvas.get() : nullptr;

    std::vector<std::int32_t> cell_left;
    std::vector<std::int32_t> line_x;
    lay_out_axis(row_band_width, width, cell_width, cell_left, line_x);
    std::vector<std::int32_t> cell_top;
    std::vector<std::int32_t> line_y;
    lay_out_axis(column_band_height, height, cell_height, cell_top, line_y);

    // Every empty list shows a single 0, drawn like any other entry.
    std::size_t most_entries = 0;
    for (ClueList& clues : column_clues) {
        give_empty_list_a_zero(clues);
        most_entries = std::max(most_entries, clues.size());
    }
    for (ClueList& clues : row_clues)
        give_empty_list_a_zero(clues);

    // A puzzle row is white, or the row of vertical lines inside their
    // span, plus the black run of a horizontal line.
    std::vector<std::uint8_t> lined_row(canvas_width, 1);
    for (std::int32_t line : line_x)
        if (line >= 0 && line < canvas_width)
            lined_row[static_cast<std::size_t>(line)] = 0;
    std::vector<std::uint8_t> has_horizontal_line(canvas_height, 0);
    for (std::int32_t line : line_y)
        if (line >= 0 && line < canvas_height)
            has_horizontal_line[static_cast<std::size_t>(line)] = 1;
    const Span lined_rows = clip(column_band_height, grid_height, canvas_height);
    const Span horizontal = clip(row_band_width, grid_width, canvas_width);
    std::int64_t filled_to = 0;   // puzzle rows above this hold their lines
    auto fill_rows_to = [&](std::int64_t end) {
        for (end = std::min<std::int64_t>(end, canvas_height); filled_to < end; ++filled_to) {
            std::uint8_t* row = row_of(puzzle, canvas_width, filled_to);
            if (filled_to >= lined_rows.begin && filled_to < lined_rows.end)
                std::memcpy(row, lined_row.data(), canvas_width);
            else
                std::memset(row, 1, canvas_width);
            if (has_horizontal_line[static_cast<std::size_t>(filled_to)] && horizontal.begin < horizontal.end)
                std::memset(row + horizontal.begin, 0, static_cast<std::size_t>(horizontal.end - horizontal.begin));
        }
    };

    // A solution row is the final puzzle row, through the mask of the cell
    // row whose squares cross it: each filled cell's interior less a
    // one-pixel margin, (cell_width - 2) x (cell_height - 2) pixels.
    // Only the solution sheet needs these.
    std::vector<std::int32_t> square_row_of(with_solution ? canvas_height : 0, -1);
    if (with_solution && cell_width > 2 && cell_height > 2)
        for (std::int32_t j = 0; j < height; ++j) {
            const Span rows = square_span(cell_top[j], cell_height, canvas_height);
            for (std::int64_t r = rows.begin; r < rows.end; ++r)
                square_row_of[static_cast<std::size_t>(r)] = j;
        }
    std::vector<std::uint8_t> keep(with_solution ? canvas_width : 0);
    std::int32_t keep_row = -1;   // the cell row keep was made for
    bool keep_blackens = false;
    std::int64_t copied_to = 0;   // solution rows above this are done
    auto copy_rows_to = [&](std::int64_t end) {
        if (!with_solution)
            return;
        for (end = std::min(end, filled_to); copied_to < end; ++copied_to) {
            const std::int32_t j = square_row_of[static_cast<std::size_t>(copied_to)];
            if (j >= 0 && j != keep_row) {
                keep_row = j;
                keep_blackens = false;
                std::memset(keep.data(), 0xFF, canvas_width);
                for (std::int32_t i = 0; i < width; ++i) {
                    if (cell_at(nonogram, i, j) == 0)
                        continue;
                    const Span columns = square_span(cell_left[i], cell_width, canvas_width);
                    if (columns.begin < columns.end) {
                        std::memset(keep.data() + columns.begin, 0,
                                    static_cast<std::size_t>(columns.end - columns.begin));
                        keep_blackens = true;
                    }
                }
            }
            std::uint8_t* to = row_of(solution, canvas_width, copied_to);
            const std::uint8_t* from = row_of(puzzle, canvas_width, copied_to);
            if (j >= 0 && keep_blackens)
                copy_masked(to, from, keep.data(), canvas_width);
            else
                std::memcpy(to, from, canvas_width);
        }
    };

    // The numbers, in order of their glyphs' rows, while those rows are
    // fresh in the cache: the column numbers stripe by stripe (the k-th
    // entry from the end of every column has its top row at
    // column_band_height - 6k), and each row's numbers with their top row at
    // cell_top + 1. Before a glyph is drawn its five rows are filled; once
    // it is drawn, no later glyph reaches above its top row, so the rows
    // above it are final and go to the solution sheet.
    std::size_t k = most_entries;
    std::int32_t j = 0;
    while (k > 0 || j < height) {
        const std::int64_t column_top = std::int64_t{column_band_height} - 6 * static_cast<std::int64_t>(k);
        const std::int64_t row_top = j < height ? std::int64_t{cell_top[j]} + 1 : 0;
        const bool columns_next = k > 0 && (j >= height || column_top <= row_top);
        const std::int64_t top = columns_next ? column_top : row_top;
        fill_rows_to(top + 5);
        if (columns_next) {
            for (std::int32_t i = 0; i < width; ++i) {
                const ClueList& clues = column_clues[i];
                if (clues.size() >= k)
                    draw_column_number(nonogram, cell_left[i], static_cast<std::int32_t>(top),
                                       clues[clues.size() - k]);
            }
            --k;
        } else {
            draw_row_clues(nonogram, static_cast<std::int32_t>(top), row_band_width, row_clues[j]);
            ++j;
        }
        copy_rows_to(top);
    }
    fill_rows_to(canvas_height);
    copy_rows_to(canvas_height);
}

} // namespace

void build_canvases(Nonogram& nonogram, std::vector<ClueList>& column_clues, std::vector<ClueList>& row_clues,
                    std::int32_t row_band_width, std::int32_t column_band_height)
{
    draw_sheets(nonogram, column_clues, row_clues, row_band_width, column_band_height, true);
}

void build_puzzle_canvas(Nonogram& nonogram, std::vector<ClueList>& column_clues, std::vector<ClueList>& row_clues,
                         std::int32_t row_band_width, std::int32_t column_band_height)
{
    draw_sheets(nonogram, column_clues, row_clues, row_band_width, column_band_height, false);
}

void black_in_cells(Nonogram& nonogram, std::int32_t row_band_width, std::int32_t column_band_height,
                    std::span<const std::int32_t> cells)
{
    assert(nonogram.puzzle_canvas != nullptr);
    std::vector<std::int32_t> cell_left;
    std::vector<std::int32_t> cell_top;
    std::vector<std::int32_t> lines;
    lay_out_axis(row_band_width, nonogram.width, cell_width, cell_left, lines);
    lay_out_axis(column_band_height, nonogram.height, cell_height, cell_top, lines);
    for (std::int32_t cell : cells) {
        assert(cell >= 0 && cell / nonogram.width < nonogram.height);
        const Span columns = square_span(cell_left[std::size_t(cell % nonogram.width)], cell_width,
                                         nonogram.canvas_width);
        const Span rows = square_span(cell_top[std::size_t(cell / nonogram.width)], cell_height,
                                      nonogram.canvas_height);
        if (columns.begin >= columns.end)
            continue;
        for (std::int64_t y = rows.begin; y < rows.end; ++y)
            std::memset(row_of(nonogram.puzzle_canvas.get(), nonogram.canvas_width, y) + columns.begin, 0,
                        static_cast<std::size_t>(columns.end - columns.begin));
    }
}

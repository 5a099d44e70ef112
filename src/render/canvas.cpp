// Grid layout: sheet size, grid lines with every fifth separator doubled,
// clue bands, and the solution sheet's filled squares.
#include "render/canvas.h"

#include <cstring>

#include "render/digits.h"

void draw_vertical_line(Nonogram& nonogram, std::int32_t x, std::int32_t first_y, std::int32_t length)
{
    for (std::int32_t i = 0; i < length; ++i)
        paint_black(nonogram, x, first_y + i, nonogram.puzzle_canvas.get());
}

void draw_horizontal_line(Nonogram& nonogram, std::int32_t y, std::int32_t first_x, std::int32_t length)
{
    for (std::int32_t i = 0; i < length; ++i)
        paint_black(nonogram, first_x + i, y, nonogram.puzzle_canvas.get());
}

void build_canvases(Nonogram& nonogram, std::vector<ClueList>& column_clues, std::vector<ClueList>& row_clues,
                    std::int32_t row_band_width, std::int32_t column_band_height)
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

    const std::size_t size = static_cast<std::size_t>(nonogram.canvas_width) * nonogram.canvas_height;
    nonogram.puzzle_canvas = std::make_unique_for_overwrite<std::uint8_t[]>(size);
    nonogram.solution_canvas = std::make_unique_for_overwrite<std::uint8_t[]>(size);
    std::memset(nonogram.puzzle_canvas.get(), 1, size);

    std::vector<std::int32_t> cell_left;
    cell_left.reserve(static_cast<std::size_t>(width > 0 ? width : 0));
    std::int32_t x = row_band_width;
    for (std::int32_t i = 0; i < width; ++i) {
        draw_vertical_line(nonogram, x++, column_band_height, grid_height);
        if (i % 5 == 0)
            draw_vertical_line(nonogram, x++, column_band_height, grid_height);
        cell_left.push_back(x);
        draw_column_clues(nonogram, x, column_band_height, column_clues[i]);
        x += cell_width;
    }
    draw_vertical_line(nonogram, x, column_band_height, grid_height);
    draw_vertical_line(nonogram, x + 1, column_band_height, grid_height);

    std::vector<std::int32_t> cell_top;
    cell_top.reserve(static_cast<std::size_t>(height > 0 ? height : 0));
    std::int32_t y = column_band_height;
    for (std::int32_t j = 0; j < height; ++j) {
        draw_horizontal_line(nonogram, y++, row_band_width, grid_width);
        if (j % 5 == 0)
            draw_horizontal_line(nonogram, y++, row_band_width, grid_width);
        cell_top.push_back(y);
        draw_row_clues(nonogram, y + 1, row_band_width, row_clues[j]);
        y += cell_height;
    }
    draw_horizontal_line(nonogram, y, row_band_width, grid_width);
    draw_horizontal_line(nonogram, y + 1, row_band_width, grid_width);

    std::memcpy(nonogram.solution_canvas.get(), nonogram.puzzle_canvas.get(), size);

    // A filled cell becomes a square with a one-pixel white margin inside its lines.
    std::uint8_t* solution = nonogram.solution_canvas.get();
    for (std::int32_t i = 0; i < width; ++i)
        for (std::int32_t j = 0; j < height; ++j)
            if (cell_at(nonogram, i, j) != 0)
                for (std::int32_t dx = 1; dx <= cell_width - 2; ++dx)
                    for (std::int32_t dy = 1; dy <= cell_height - 2; ++dy)
                        paint_black(nonogram, cell_left[i] + dx, cell_top[j] + dy, solution);
}

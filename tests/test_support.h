// Shared set-up for tests that run parts of the program: a scratch current
// folder, the scripted platform cleared and the cell sizes at their start.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bmp_fixture.h"
#include "core/nonogram.h"
#include "scripted_platform.h"

// The test program's operator new (defined in solve_run_test.cpp): while
// failing_size is below the largest size, allocations of at least that many
// bytes fail once spared_large of them have gone through. Lets a test run
// out of memory at a chosen moment, count such allocations, or show that
// none is made.
namespace allocation {
extern std::atomic<std::size_t> failing_size;
extern std::atomic<std::int64_t> spared_large;
} // namespace allocation

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scripted::reset();
        cell_width = 10;
        cell_height = 10;
    }
    void TearDown() override
    {
        cell_width = 10;
        cell_height = 10;
    }

    // Writes bytes to a file in the scratch folder and returns its full path.
    std::string picture_file(const fixture::Bytes& bytes, const std::string& name = "picture.bmp")
    {
        const std::filesystem::path path = folder_.path() / name;
        fixture::write_file(path, bytes);
        return path.string();
    }

    fixture::ScratchFolder folder_;
};

// The boxes shown so far, as (style, text); every caption is checked to be
// the program's own.
inline std::vector<std::pair<scripted::Style, std::string>> shown_boxes()
{
    std::vector<std::pair<scripted::Style, std::string>> boxes;
    for (const scripted::Call& call : scripted::calls()) {
        if (call.style == scripted::Style::open_file)
            continue;
        EXPECT_EQ(call.caption, "Quenholt's Carrelune");
        boxes.emplace_back(call.style, call.text);
    }
    return boxes;
}

// The runs of filled cells (1) along a line of 0/1 values: its clue.
inline std::vector<std::int32_t> runs_of(const std::vector<int>& line)
{
    std::vector<std::int32_t> clue;
    std::int32_t run = 0;
    for (std::size_t i = 0; i <= line.size(); ++i) {
        if (i < line.size() && line[i] == 1) {
            ++run;
        } else if (run != 0) {
            clue.push_back(run);
            run = 0;
        }
    }
    return clue;
}

// The record's cells as rows of 'X' (filled) and '.' (empty), top row first.
inline fixture::Picture cells_of(const Nonogram& nonogram)
{
    fixture::Picture rows;
    for (std::int32_t y = 0; y < nonogram.height; ++y) {
        std::string row;
        for (std::int32_t x = 0; x < nonogram.width; ++x)
            row.push_back(cell_at(nonogram, x, y) ? 'X' : '.');
        rows.push_back(row);
    }
    return rows;
}

// A record holding picture's cells ('X' filled), without canvases.
inline Nonogram record_of(const fixture::Picture& picture)
{
    Nonogram nonogram;
    nonogram.height = static_cast<std::int32_t>(picture.size());
    nonogram.width = picture.empty() ? 0 : static_cast<std::int32_t>(picture[0].size());
    nonogram.cells = std::make_unique<std::uint8_t[]>(std::size_t(nonogram.width) * std::size_t(nonogram.height) + 1);
    for (std::int32_t y = 0; y < nonogram.height; ++y)
        for (std::int32_t x = 0; x < nonogram.width; ++x)
            nonogram.cells[static_cast<std::size_t>(y * nonogram.width + x)] = picture[y][x] == 'X';
    return nonogram;
}

// A picture of the given size with a fixed pseudo-random pattern.
inline fixture::Picture random_picture(std::int32_t width, std::int32_t height, std::uint32_t seed,
                                       unsigned filled_percent = 50)
{
    fixture::Picture rows(static_cast<std::size_t>(height), std::string(static_cast<std::size_t>(width), '.'));
    std::uint32_t state = seed * 2654435761u + 1;
    for (auto& row : rows)
        for (auto& c : row) {
            state = state * 1664525u + 1013904223u;
            if ((state >> 8) % 100 < filled_percent)
                c = 'X';
        }
    return rows;
}

// Diagonal stripes, (x + y) mod 6 < 2 on 40 x 40 cells: line logic fixes no
// cell, and the check cannot settle the puzzle within its work bound (nor
// within twenty times that bound).
inline fixture::Picture too_hard_picture()
{
    fixture::Picture rows(40, std::string(40, '.'));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            if ((x + y) % 6 < 2)
                rows[std::size_t(y)][std::size_t(x)] = 'X';
    return rows;
}

// Pictures made by the benchmarks and the sheet digest tool themselves, from
// a fixed seed, so that every machine draws the same sheets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bmp_fixture.h"
#include "core/nonogram.h"

namespace bench {

struct Picture {
    std::string name;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> cells;   // row by row, 1 = filled
};

// Each cell filled with probability filled_percent / 100, from a small
// generator of our own (the standard distributions differ between libraries).
Picture random_picture(std::string name, std::int32_t width, std::int32_t height, std::uint64_t seed,
                       int filled_percent = 50);
// Filled where (x + y) is even: every line alternates, the most runs a line
// can hold (width / 2 rounded up).
Picture alternating_picture(std::string name, std::int32_t width, std::int32_t height);
// Filled where filled(x, y) says so.
template <typename Filled>
Picture shaped_picture(std::string name, std::int32_t width, std::int32_t height, Filled filled)
{
    Picture picture{std::move(name), width, height, {}};
    picture.cells.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            picture.cells[static_cast<std::size_t>(y) * width + x] = filled(x, y) ? 1 : 0;
    return picture;
}

// The families on which line logic works longest at 999 x 999, drawn at
// size x size cells:
// random, half filled, with every k-th row (or column) filled from the first;
Picture every_kth_line_picture(std::int32_t k, bool columns, std::int32_t size);
// the same with every 5th row, from a seed of its own;
Picture every_5th_row_picture(std::int32_t size);
// slanted stripes in a frame two cells wide: filled where
// (a x + b y) mod period < on.
Picture framed_stripes_picture(std::string name, std::int32_t size, std::int32_t a, std::int32_t b,
                               std::int32_t period, std::int32_t on);

// The picture as the record a reader would have made of it.
Nonogram to_record(const Picture& picture);

// The picture as a 1-bit BMP file (black and white palette).
fixture::Bytes to_mono_bmp(const Picture& picture);

// The four pictures the benchmarks time.
std::vector<Picture> benchmark_pictures();

// The middle value (the upper of the two middle ones for an even count);
// 0 for none.
double median(std::vector<double> values);

// 64-bit FNV-1a: a checksum of bytes that shares no code with the program.
std::uint64_t fnv1a(const std::uint8_t* data, std::size_t size, std::uint64_t hash = 0xCBF29CE484222325ull);
inline std::uint64_t fnv1a(const std::vector<std::uint8_t>& bytes)
{
    return fnv1a(bytes.data(), bytes.size());
}

} // namespace bench

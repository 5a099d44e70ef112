/*
 * Draws test pictures from a seed or a formula and converts them for their users. The random
 * families go through random_picture, which like the other drawn shapes hands a per-cell rule to
 * shaped_picture; the line-filling families then overwrite whole rows or columns of that result.
 * Finished pictures leave as a Nonogram or as BMP bytes, while median and fnv1a work on plain
 * numbers and bytes.
 */
#include "pictures.h"

#include <algorithm>
#include <memory>

namespace bench {

namespace {

// splitmix64: tiny, and the same sequence everywhere.
std::uint64_t next_random(std::uint64_t& state)
{
    // Only the additive step is stored in state; the mixing below works on the copy z. Unsigned
    // arithmetic wraps modulo 2^64, which the sequence relies on.
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

} // namespace

Picture random_picture(std::string name, std::int32_t width, std::int32_t height, std::uint64_t seed,
                       int filled_percent)
{
    std::uint64_t state = seed;
    // Each call advances state, so a cell depends on all cells drawn before it: changing
    // shaped_picture's row-by-row order would change every seeded picture.
    return shaped_picture(std::move(name), width, height, [&](std::int32_t, std::int32_t) {
        // The remainder is 0 to 99, so 0 percent fills nothing and 100 fills everything.
        return static_cast<int>(next_random(state) % 100) < filled_percent;
    });
}

Picture alternating_picture(std::string name, std::int32_t width, std::int32_t height)
{
    return shaped_picture(std::move(name), width, height,
                          [](std::int32_t x, std::int32_t y) { return (x + y) % 2 == 0; });
}

Picture every_kth_line_picture(std::int32_t k, bool columns, std::int32_t size)
{
    // The seed depends on k alone, so the row and column variants of one size start from the same
    // random cells.
    Picture picture = random_picture(std::string("random_50_every_") + std::to_string(k) +
                                         (columns ? "th_column" : "th_row"),
                                     size, size, std::uint64_t(60 + k), 50);
    // k must be positive, or a would never reach size.
    for (std::int32_t a = 0; a < size; a += k)
        for (std::int32_t b = 0; b < size; ++b)
            picture.cells[columns ? std::size_t(b) * std::size_t(size) + std::size_t(a)
                                  : std::size_t(a) * std::size_t(size) + std::size_t(b)] = 1;
    return picture;
}

Picture every_5th_row_picture(std::int32_t size)
{
    Picture picture = random_picture("random_50_every_5th_row", size, size, 55, 50);
    for (std::size_t y = 0; y < std::size_t(size); y += 5)
        std::fill(picture.cells.begin() + std::ptrdiff_t(y * std::size_t(size)),
                  picture.cells.begin() + std::ptrdiff_t((y + 1) * std::size_t(size)), 1);
    return picture;
}

Picture framed_stripes_picture(std::string name, std::int32_t size, std::int32_t a, std::int32_t b,
                               std::int32_t period, std::int32_t on)
{
    return shaped_picture(std::move(name), size, size, [=](std::int32_t x, std::int32_t y) {
        // With a = 7, b = 13, period = 17 and on = 8, cell (2, 2) gives 40 % 17 = 6 and is filled;
        // (3, 2) gives 47 % 17 = 13 and stays empty.
        return x < 2 || y < 2 || x > size - 3 || y > size - 3 || (a * x + b * y) % period < on;
    });
}

fixture::Bytes to_mono_bmp(const Picture& picture)
{
    fixture::Picture rows(static_cast<std::size_t>(picture.height));
    for (std::int32_t y = 0; y < picture.height; ++y) {
        std::string& row = rows[static_cast<std::size_t>(y)];
        row.resize(static_cast<std::size_t>(picture.width));
        for (std::int32_t x = 0; x < picture.width; ++x)
            row[static_cast<std::size_t>(x)] =
                picture.cells[static_cast<std::size_t>(y) * picture.width + x] ? 'X' : '.';
    }
    return fixture::mono_bmp(rows);
}

std::vector<Picture> benchmark_pictures()
{
    std::vector<Picture> pictures;
    pictures.push_back(random_picture("random_40x30", 40, 30, 40));
    pictures.push_back(random_picture("random_100x100", 100, 100, 100));
    pictures.push_back(random_picture("random_999x999", 999, 999, 999));
    pictures.push_back(alternating_picture("alternating_999x999", 999, 999));
    return pictures;
}

std::uint64_t fnv1a(const std::uint8_t* data, std::size_t size, std::uint64_t hash)
{
    // Passing an earlier result as hash continues the checksum over a further block.
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= data[i];
        hash *= 0x100000001B3ull;
    }
    return hash;
}

Nonogram to_record(const Picture& picture)
{
    Nonogram nonogram;
    nonogram.width = picture.width;
    nonogram.height = picture.height;
    nonogram.cells = std::make_unique<std::uint8_t[]>(picture.cells.size());
    std::copy(picture.cells.begin(), picture.cells.end(), nonogram.cells.get());
    return nonogram;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    // Sorting touches only the by-value copy, so the caller's order survives; fifteen values yield
    // index 7.
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace bench

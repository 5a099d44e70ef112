// The seed pictures: row padding, partial last groups, both row orders,
// both palette orders, the core and V5 headers, a missing palette, 12-pixel
// cells, a mostly white picture that brings the inversion question, the
// light threshold of 24-bit pixels and a refused depth.
#include "seeds.h"

namespace fuzz {

namespace {

fixture::Picture checker(int width, int height)
{
    fixture::Picture picture(static_cast<std::size_t>(height), std::string(static_cast<std::size_t>(width), '.'));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((x * 7 + y * 3) % 5 < 2)
                picture[y][x] = 'X';
    return picture;
}

} // namespace

std::vector<std::pair<std::string, fixture::Bytes>> seed_pictures()
{
    std::vector<std::pair<std::string, fixture::Bytes>> seeds;
    const auto put = [&](const std::string& name, fixture::Bytes bytes) { seeds.emplace_back(name, std::move(bytes)); };
    for (int width : {1, 7, 31, 32, 33, 64})
        put("mono-w" + std::to_string(width), fixture::mono_bmp(checker(width, 3)));
    put("mono-topdown", fixture::mono_bmp(checker(9, 4), {.top_down = true}));
    put("mono-whitefirst", fixture::mono_bmp(checker(9, 4), {.white_first = true}));
    put("mono-nopalette", fixture::mono_bmp(checker(9, 4), {.palette = false}));
    put("mono-core", fixture::mono_bmp(checker(9, 4), {.info_size = 12}));
    put("mono-v5", fixture::mono_bmp(checker(9, 4), {.info_size = 124}));
    put("mono-wide", fixture::mono_bmp(checker(120, 6)));
    put("mono-mostly-white", fixture::mono_bmp({"X....", ".....", "....X"}));
    for (int width = 1; width <= 4; ++width)
        put("rgb-w" + std::to_string(width), fixture::rgb_bmp(checker(width, 3)));
    put("rgb-topdown", fixture::rgb_bmp(checker(5, 3), {.top_down = true}));
    put("rgb-core", fixture::rgb_bmp(checker(5, 3), {.info_size = 12}));
    put("rgb-threshold", fixture::rgb_bmp(3, 2, [](std::int32_t x, std::int32_t y) {
            const auto level = static_cast<std::uint8_t>(127 + x + y);   // 127 .. 130
            return fixture::Rgb{level, 255, level};
        }));
    put("header-8bit", fixture::header_only(10, 10, 8));
    return seeds;
}

} // namespace fuzz

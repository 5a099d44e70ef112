#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "bmp/bmp_reader.h"
#include "core/texts.h"
#include "scripted_platform.h"

namespace fuzz {

const std::filesystem::path& scratch_folder()
{
    // Allocated once and never destroyed, so that the clean-up at exit can
    // still use it after the static objects are gone.
    static const std::filesystem::path* const folder = [] {
        // A memory-backed folder when there is one: the pipeline target writes
        // two sheets per input.
        std::filesystem::path base = "/dev/shm";
        std::error_code error;
        if (!std::filesystem::is_directory(base, error))
            base = std::filesystem::temp_directory_path();
        auto* path = new std::filesystem::path(base / ("carrelune-fuzz-" + std::to_string(getpid())));
        std::filesystem::create_directories(*path);
        // Gone when the process ends normally; after a crash it stays, with
        // the input that caused it.
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(scratch_folder(), ignored);
        });
        return path;
    }();
    return *folder;
}

std::string write_picture(const std::uint8_t* data, std::size_t size)
{
    const std::string path = (scratch_folder() / "input.bmp").string();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    require(file != nullptr, "cannot create the input file");
    require(size == 0 || std::fwrite(data, 1, size, file) == size, "cannot write the input file");
    require(std::fclose(file) == 0, "cannot close the input file");
    return path;
}

void require(bool condition, const char* what)
{
    if (condition)
        return;
    std::fprintf(stderr, "carrelune fuzz check failed: %s\n", what);
    std::abort();
}

bool is_refusal(std::string_view text)
{
    for (std::string_view refusal : {texts::cannot_open, texts::not_a_bmp, texts::not_a_png, texts::too_large,
                                     texts::depth_4, texts::depth_8, texts::depth_16, texts::depth_32,
                                     texts::depth_unknown})
        if (text == refusal)
            return true;
    return false;
}

void reset_cell_sizes()
{
    cell_width = 10;
    cell_height = 10;
}

bool check_loaded(const Nonogram& nonogram)
{
    require(!nonogram.puzzle_canvas && !nonogram.solution_canvas, "the reader left a canvas");
    require(nonogram.canvas_width == 0 && nonogram.canvas_height == 0, "the reader set a canvas size");
    require((cell_width == 10 || cell_width == 12) && cell_width == cell_height, "odd cell size");
    const auto& calls = scripted::calls();
    if (nonogram.width == 0) {
        require(nonogram.height == 0 && !nonogram.cells, "refused picture left cells or a height");
        require(calls.size() == 1 && calls[0].style == scripted::Style::ok, "a refusal is one OK box");
        require(calls[0].caption == texts::caption && is_refusal(calls[0].text), "unknown refusal text");
        return false;
    }
    require(nonogram.width >= 1 && nonogram.width <= max_picture_side, "width out of range");
    require(nonogram.height >= 1 && nonogram.height <= max_picture_side, "height out of range");
    require(nonogram.cells != nullptr, "a picture without cells");
    const std::size_t count = static_cast<std::size_t>(nonogram.width) * static_cast<std::size_t>(nonogram.height);
    for (std::size_t i = 0; i < count; ++i)
        require(nonogram.cells[i] <= 1, "a cell that is neither 0 nor 1");
    require(calls.size() <= 1, "more than the inversion question after a read picture");
    if (!calls.empty())
        require(calls[0].style == scripted::Style::yes_no && calls[0].text == texts::invert_question,
                "a read picture may only bring the inversion question");
    // 12-pixel cells exactly when a side is above 99.
    require((cell_width == 12) == (nonogram.width > 99 || nonogram.height > 99), "cell size rule");
    return true;
}

} // namespace fuzz

// Small BMP files made by the tests themselves, and helpers around them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fixture {

using Bytes = std::vector<std::uint8_t>;

// Rows of a picture, top row first: 'X' (or '#') a filled/dark cell, any
// other character an empty/light cell.
using Picture = std::vector<std::string>;

struct MonoOptions {
    std::uint32_t info_size = 40;   // 12 writes a core header with 3-byte entries
    bool top_down = false;          // negative height, top row stored first
    bool white_first = false;       // palette entry 0 white, entry 1 black
    bool palette = true;            // false: bfOffBits points right after the header
};

// A 1-bit BMP of picture; by default palette entry 0 black, 1 white.
Bytes mono_bmp(const Picture& picture, const MonoOptions& options = {});

struct Rgb {
    std::uint8_t red, green, blue;
};

struct RgbOptions {
    std::uint32_t info_size = 40;
    bool top_down = false;
};

// A 24-bit BMP whose pixel (x, y) (y = 0 the top row) is pixel(x, y).
Bytes rgb_bmp(std::int32_t width, std::int32_t height, const std::function<Rgb(std::int32_t, std::int32_t)>& pixel,
              const RgbOptions& options = {});
// A 24-bit BMP of picture: 'X' black, anything else white.
Bytes rgb_bmp(const Picture& picture, const RgbOptions& options = {});

// Just a 54-byte header (40-byte info header) with these fields, no pixels.
Bytes header_only(std::int32_t width, std::int32_t height, std::uint16_t bit_count);

// Little-endian field access, for patching a file.
void put_le16(Bytes& bytes, std::size_t offset, std::uint16_t value);
void put_le32(Bytes& bytes, std::size_t offset, std::uint32_t value);
std::uint32_t le32(const Bytes& bytes, std::size_t offset);

void write_file(const std::filesystem::path& path, const Bytes& bytes);
Bytes read_file(const std::filesystem::path& path);

// Decodes a 1-bit BMP as the writer stores it (62-byte header, bottom row
// first) into rows of 'X' (black) and '.' (white), top row first.
Picture decode_mono_sheet(const Bytes& bmp);

// A fresh empty folder under the system's temporary folder, removed with its
// contents when the object goes away, and made the current folder while
// it lives (the program writes its files there).
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

} // namespace fixture

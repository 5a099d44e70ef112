// Text for the outputs of the makers' modes, which are UTF-8 on every
// system: the program's own texts converted from Windows-1252, and names
// from the system made safe to write as UTF-8. Each system implements the
// conversion in its own platform file (console.cpp, win32.cpp).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// The Windows-1252 bytes of text as UTF-8.
std::string utf8_from_1252(std::string_view text);

} // namespace platform

namespace utf8 {

// bytes with every sequence that is not UTF-8 replaced by U+FFFD: a Linux
// file name is any bytes, while JSON and XML hold only UTF-8.
std::string valid(std::string_view bytes);

// A path as its UTF-8 text: on Windows converted from the wide name the
// system gave, elsewhere its bytes, made valid.
inline std::string of_path(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return valid(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
}

} // namespace utf8

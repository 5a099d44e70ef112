// The three platform operations the program needs: an open-file dialog with
// one file type, an OK message box and a Yes/No message box. Every text is
// passed as Windows-1252 bytes and converted for display by the platform.
// Each platform implements these in its own file and the build links exactly
// one of them into an executable.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace platform {

// Modal open-file dialog offering one file type (description, e.g.
// "Fichiers Image (*.bmp;*.png)", and pattern, e.g. "*.bmp;*.png;"). Only existing files
// can be chosen. Returns the full path with every character the system gave
// it, or nothing on cancel or failure. Only the Windows dialog has a length
// limit: its 260-character buffer.
std::optional<std::filesystem::path> open_file_dialog(std::string_view description, std::string_view pattern);

// Modal box with one OK button and no icon; returns once it is dismissed.
void message_ok(std::string_view caption, std::string_view text);

// Modal box with Yes and No buttons and no icon; true only for Yes.
bool message_yes_no(std::string_view caption, std::string_view text);

} // namespace platform

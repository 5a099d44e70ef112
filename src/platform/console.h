// Terminal versions of the platform operations: prompts on standard output,
// answers on standard input, texts converted from Windows-1252 to UTF-8.
// Linked as the platform of the terminal program, and called by graphical
// implementations when no display is available.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace console {

// Longest path the Windows dialog's 260-byte buffer holds, without its NUL;
// a longer choice is a failed dialog on every platform.
inline constexpr std::size_t max_path_length = 259;

// Prints "<description> : " and reads a path. An empty line or end of input
// chooses nothing; a path longer than 259 bytes fails the dialog; a path that
// names no existing regular file prints "Fichier introuvable." and asks again.
std::optional<std::string> open_file_dialog(std::string_view description, std::string_view pattern);

// Prints "[<caption>] <text>" and a newline, then waits for one line.
void message_ok(std::string_view caption, std::string_view text);

// Prints "[<caption>] <text> [o/n] " and reads one line: o, oui, y or yes in
// any case is Yes; anything else, or end of input, is No.
bool message_yes_no(std::string_view caption, std::string_view text);

// The Windows-1252 bytes of text as UTF-8.
std::string to_utf8(std::string_view text);

} // namespace console

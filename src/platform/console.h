// Terminal versions of the platform operations: prompts on standard output,
// answers on standard input, texts converted from Windows-1252 to UTF-8.
// Linked as the platform of the terminal program, and called by graphical
// implementations when no display is available.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace console {

// Prints "<description> : " and reads a path of any length. An empty line or
// end of input chooses nothing; a line that names no existing regular file,
// in any of the forms of path_forms, prints "Fichier introuvable." and asks
// again.
std::optional<std::filesystem::path> open_file_dialog(std::string_view description, std::string_view pattern);

// The paths a typed or pasted line may stand for, in the order they are
// tried: the line as typed; then, as a terminal pastes a dragged file, the
// line with surrounding white space trimmed, that with one pair of enclosing
// quotes (single or double) also removed, and that with backslash escapes
// undone instead. Forms equal to one before them are left out.
std::vector<std::string> path_forms(const std::string& line);

// Prints "[<caption>] <text>" and a newline, then waits for one line.
void message_ok(std::string_view caption, std::string_view text);

// Prints "[<caption>] <text> [o/n] " and reads one line: o, oui, y or yes in
// any case is Yes; anything else, or end of input, is No.
bool message_yes_no(std::string_view caption, std::string_view text);

// The Windows-1252 bytes of text as UTF-8.
std::string to_utf8(std::string_view text);

} // namespace console

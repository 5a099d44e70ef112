// Terminal versions of the platform operations: prompts on standard output,
// answers on standard input, texts converted from Windows-1252 to UTF-8.
// Linked as the platform of the terminal program, and called by graphical
// implementations when no display is available. When standard input and
// output are a terminal, lines are typed through libedit: Tab completes file
// and folder names at the path prompt (in an answer it is a character), and
// the run's lines are in its history. Otherwise lines are read as they come.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace console {

// Whether there is anyone to ask: standard input is a terminal, or a pipe or
// a file that holds the answers. Closed, or /dev/null, it is not.
bool can_ask();

// The end of the line a program without windows prints when can_ask is
// false, as Windows-1252 bytes.
inline constexpr std::string_view no_terminal_either =
    "pas de terminal non plus (l'entr\xE9" "e standard n'en est pas un) : rien n'est fait.";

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

// What one typed answer to a question says, white space around it trimmed
// and in any case: o, oui, y or yes is Yes; n, non, no or nothing at all is
// No; anything else is unclear (nothing).
std::optional<bool> read_yes_no(std::string_view answer);

// How many times an unclear answer is asked again before it counts as No.
inline constexpr int unclear_answers_asked_again = 3;

// Prints "[<caption>] <text> [o/n] " and reads one line, read as
// read_yes_no reads it. After an unclear answer it asks for o (oui) or n
// (non) and reads again, up to unclear_answers_asked_again times; the last
// unclear answer is No, and it says so. End of input is No.
bool message_yes_no(std::string_view caption, std::string_view text);

// The Windows-1252 bytes of text as UTF-8.
std::string to_utf8(std::string_view text);

} // namespace console

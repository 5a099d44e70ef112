// Terminal implementation of the dialog and the message boxes.
#include "platform/console.h"
#include "platform/utf8.h"

#include <editline/readline.h>
#include <iconv.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

namespace console {

namespace {

// What Tab does while a line is typed at a terminal.
enum class Completion { none, file_names };

// The buffer std::cin reads standard input through, as the program starts.
// A caller that gives std::cin another one (the tests do) is read from
// there, never through the line editor.
std::streambuf* const standard_input_buffer = std::cin.rdbuf();

// Whether a person types the lines: standard input and output are the
// terminal, and std::cin reads standard input. Then the line editor reads
// them (Tab, history, the arrow keys); otherwise lines are read as they
// come, which keeps piped answers and captured output byte for byte as
// they are without it.
bool at_terminal()
{
    return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1 && std::cin.rdbuf() == standard_input_buffer;
}

// The names Tab offers for text, one a call from state 0 on, as libedit's
// own file name completion finds them, with a slash after a folder's: a
// folder completed alone then ends in one, and Tab goes on inside it
// (libedit's readline interface would end it as it ends a file's).
char* complete_file_name(const char* text, int state)
{
    char* const name = rl_filename_completion_function(text, state);
    if (!name)
        return nullptr;
    char* const expanded = tilde_expand(name);
    std::error_code error;
    const bool folder = expanded && std::filesystem::is_directory(expanded, error);
    std::free(expanded);
    const std::size_t length = std::strlen(name);
    if (!folder || length == 0 || name[length - 1] == '/')
        return name;
    char* const with_slash = static_cast<char*>(std::realloc(name, length + 2));
    if (!with_slash)
        return name;
    with_slash[length] = '/';
    with_slash[length + 1] = '\0';
    return with_slash;
}

// The line editor's settings, made once before its first line.
void set_up_line_editor()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Its own section in ~/.editrc ("carrelune:bind -v").
    rl_readline_name = "carrelune";
    rl_completion_entry_function = complete_file_name;
    // Nothing after a name completed alone: a file's is the whole answer,
    // and a folder's already ends in its slash.
    rl_completion_append_character = '\0';
}

// One line typed at the terminal after prompt (UTF-8, with no line end),
// through the line editor, and kept in its history for the rest of the
// run; nothing at end of input.
std::optional<std::string> edit_line(const std::string& prompt, Completion completion)
{
    set_up_line_editor();
    // The line editor shows the prompt and the line in the terminal's
    // character set, which for every text this program prints is UTF-8:
    // the user's own setting where it says UTF-8, C.UTF-8 otherwise. The
    // setting is the program's again on return.
    const char* const before = std::setlocale(LC_CTYPE, nullptr);
    const std::string program_setting = before ? before : "C";
    if (!std::setlocale(LC_CTYPE, "") || std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0)
        std::setlocale(LC_CTYPE, "C.UTF-8");
    // An answer is no file name: Tab then only inserts itself.
    rl_inhibit_completion = completion == Completion::none;
    char* const typed = readline(prompt.c_str());
    std::setlocale(LC_CTYPE, program_setting.c_str());
    if (!typed)
        return std::nullopt;
    std::string line(typed);
    std::free(typed);
    if (!line.empty())
        add_history(line.c_str());
    return line;
}

// Prints prompt (UTF-8), then reads one line without its line end; nothing
// at end of input.
std::optional<std::string> read_line(const std::string& prompt, Completion completion = Completion::none)
{
    if (at_terminal()) {
        // The line editor redraws its prompt when the line changes, and
        // redraws one line: what comes before the prompt's last line end
        // is printed here once (nothing when it has no line end: npos + 1
        // is 0).
        const std::size_t last_line = prompt.rfind('\n') + 1;
        std::cout << prompt.substr(0, last_line);
        std::cout.flush();
        return edit_line(prompt.substr(last_line), completion);
    }
    std::cout << prompt;
    std::cout.flush();
    std::string line;
    if (!std::getline(std::cin, line))
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

} // namespace

bool can_ask()
{
    if (isatty(STDIN_FILENO) == 1)
        return true;
    // A pipe, a file or a socket brings answers written for the run. A
    // closed input, or a device that is no terminal (the /dev/null a desktop
    // menu gives the programs it starts), brings none: every dialog would
    // end at once as if cancelled, with nobody to see it.
    struct stat status;
    if (fstat(STDIN_FILENO, &status) != 0)
        return false;
    return !S_ISCHR(status.st_mode);
}

std::string to_utf8(std::string_view text)
{
    iconv_t converter = iconv_open("UTF-8", "WINDOWS-1252");
    if (converter == reinterpret_cast<iconv_t>(-1))
        return std::string(text);
    std::string out;
    std::string input(text);
    char* in_ptr = input.data();
    std::size_t in_left = input.size();
    char buffer[256];
    while (in_left > 0) {
        char* out_ptr = buffer;
        std::size_t out_left = sizeof buffer;
        std::size_t result = iconv(converter, &in_ptr, &in_left, &out_ptr, &out_left);
        out.append(buffer, static_cast<std::size_t>(out_ptr - buffer));
        if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // The few bytes Windows-1252 leaves undefined: show a placeholder.
            out.push_back('?');
            ++in_ptr;
            --in_left;
        }
    }
    iconv_close(converter);
    return out;
}

std::vector<std::string> path_forms(const std::string& line)
{
    std::vector<std::string> forms{line};
    auto add = [&forms](std::string form) {
        if (std::find(forms.begin(), forms.end(), form) == forms.end())
            forms.push_back(std::move(form));
    };

    // A dragged file is pasted with a space after it, and a line may come
    // with a tab or a carriage return of its own.
    const char* const blanks = " \t\r\n\v\f";
    const std::size_t first = line.find_first_not_of(blanks);
    if (first == std::string::npos)
        return forms;
    const std::string trimmed = line.substr(first, line.find_last_not_of(blanks) - first + 1);
    add(trimmed);

    // '/home/anne/Mes images/chat.bmp' or "...": one pair of quotes.
    if (trimmed.size() >= 2 && (trimmed.front() == '\'' || trimmed.front() == '"') &&
        trimmed.back() == trimmed.front())
        add(trimmed.substr(1, trimmed.size() - 2));

    // /home/anne/Mes\ images/chat.bmp: each backslash stands for the
    // character after it; a backslash at the very end stays.
    std::string unescaped;
    for (std::size_t i = 0; i < trimmed.size(); ++i) {
        if (trimmed[i] == '\\' && i + 1 < trimmed.size())
            ++i;
        unescaped.push_back(trimmed[i]);
    }
    add(unescaped);
    return forms;
}

std::optional<std::filesystem::path> open_file_dialog(std::string_view description, std::string_view /*pattern*/)
{
    for (;;) {
        std::optional<std::string> line = read_line(to_utf8(description) + " : ", Completion::file_names);
        if (!line || line->empty())
            return std::nullopt;
        // Any length the system accepts: only the Windows dialog has a
        // buffer of fixed size.
        for (const std::string& form : path_forms(*line)) {
            std::error_code error;
            if (!form.empty() && std::filesystem::is_regular_file(form, error))
                return std::filesystem::path(form);
        }
        std::cout << "Fichier introuvable.\n";
    }
}

void message_ok(std::string_view caption, std::string_view text)
{
    read_line('[' + to_utf8(caption) + "] " + to_utf8(text) + '\n');
}

std::optional<bool> read_yes_no(std::string_view answer)
{
    const char* const blanks = " \t\r\n\v\f";
    const std::size_t first = answer.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return false;
    std::string word(answer.substr(first, answer.find_last_not_of(blanks) - first + 1));
    std::transform(word.begin(), word.end(), word.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (word == "o" || word == "oui" || word == "y" || word == "yes")
        return true;
    if (word == "n" || word == "non" || word == "no")
        return false;
    return std::nullopt;
}

bool message_yes_no(std::string_view caption, std::string_view text)
{
    std::string prompt = '[' + to_utf8(caption) + "] " + to_utf8(text) + " [o/n] ";
    for (int asked = 0;; ++asked) {
        const std::optional<std::string> line = read_line(prompt);
        if (!line)
            return false;
        if (const std::optional<bool> answer = read_yes_no(*line))
            return *answer;
        if (asked == unclear_answers_asked_again) {
            std::cout << to_utf8("R\xE9ponse pas claire : c'est non.\n");
            return false;
        }
        prompt = to_utf8("R\xE9pondez o (oui) ou n (non) : ");
    }
}

} // namespace console

namespace platform {

std::string utf8_from_1252(std::string_view text)
{
    return console::to_utf8(text);
}

} // namespace platform

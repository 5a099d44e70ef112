// Terminal implementation of the dialog and the message boxes.
#include "platform/console.h"
#include "platform/utf8.h"

#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <iostream>
#include <string>

namespace console {

namespace {

// One line of standard input without its line end; nothing at end of input.
std::optional<std::string> read_line()
{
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
        std::cout << to_utf8(description) << " : ";
        std::optional<std::string> line = read_line();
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
    std::cout << '[' << to_utf8(caption) << "] " << to_utf8(text) << '\n';
    read_line();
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
    std::cout << '[' << to_utf8(caption) << "] " << to_utf8(text) << " [o/n] ";
    for (int asked = 0;; ++asked) {
        const std::optional<std::string> line = read_line();
        if (!line)
            return false;
        if (const std::optional<bool> answer = read_yes_no(*line))
            return *answer;
        if (asked == unclear_answers_asked_again) {
            std::cout << to_utf8("R\xE9ponse pas claire : c'est non.\n");
            return false;
        }
        std::cout << to_utf8("R\xE9pondez o (oui) ou n (non) : ");
    }
}

} // namespace console

namespace platform {

std::string utf8_from_1252(std::string_view text)
{
    return console::to_utf8(text);
}

} // namespace platform

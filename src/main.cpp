// Entry point of the terminal and desktop programs on POSIX systems.
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/run.h"
#include "core/texts.h"
#include "maker/modes.h"
#include "platform/command_line.h"
#include "platform/console.h"
#include "platform/startup.h"

namespace {

// What is wrong with a command line, as a line of UTF-8 before the usage;
// empty when only the usage is said. The argument at fault keeps its bytes.
std::string mistake_line(const command_line::Command<char>& command)
{
    if (command.mistake == command_line::Mistake::none)
        return std::string();
    std::string line = console::to_utf8(command_line::mistake_text(command));
    if (command_line::names_culprit(command))
        line.append(command.culprit);
    return line.append("\n");
}

void write_out(std::string_view text)
{
    std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
    std::cout.flush();
}

void write_error(std::string_view text)
{
    std::cerr.write(text.data(), static_cast<std::streamsize>(text.size()));
}

} // namespace

int main(int argc, char** argv)
{
    using command_line::Request;
    const int count = argc > 1 ? argc - 1 : 0;
    const command_line::Command<char> command = command_line::parse(argv + 1, count, command_line::System::posix);
    const Request request = command.request;
    if (request == Request::check || request == Request::export_puzzle) {
        // The pictures as given, relative to the current folder; nothing is
        // written there.
        std::vector<std::filesystem::path> pictures;
        for (const int index : command.pictures)
            pictures.emplace_back(argv[1 + index]);
        if (request == Request::check)
            return maker::check_pictures(pictures, command.invert, command.json, write_out);
        return maker::export_picture(pictures[0], command.format, command.invert, write_out, write_error);
    }
    if (request == Request::dialog || request == Request::picture) {
        // Started where no box can be shown nor any question answered (from
        // a desktop menu, without GTK): say so where the desktop keeps it,
        // rather than end as if cancelled without a word.
        if (const std::optional<std::string> why = platform::why_no_dialogs()) {
            std::cerr << *why << '\n';
            return 1;
        }
    }
    switch (request) {
    case Request::dialog:
        return run();
    case Request::picture:
        // As the system passed it; the sheets land in the current folder,
        // as after the dialog.
        return run(std::filesystem::path(argv[1]));
    case Request::help:
        std::cout << console::to_utf8(texts::usage);
        return 0;
    case Request::version:
        std::cout << "carrelune " CARRELUNE_VERSION "\n";
        return 0;
    case Request::usage:
    case Request::check:
    case Request::export_puzzle:
        break;
    }
    std::cerr << mistake_line(command) << console::to_utf8(texts::usage);
    return 2;
}

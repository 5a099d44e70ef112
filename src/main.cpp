// Entry point of the terminal and desktop programs on POSIX systems.
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "core/run.h"
#include "core/texts.h"
#include "platform/command_line.h"
#include "platform/console.h"
#include "platform/startup.h"

int main(int argc, char** argv)
{
    using command_line::Request;
    const int count = argc > 1 ? argc - 1 : 0;
    const Request request = command_line::read(argv + 1, count, command_line::System::posix);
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
        break;
    }
    std::cerr << console::to_utf8(texts::usage);
    return 2;
}

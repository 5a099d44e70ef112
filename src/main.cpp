// Entry point of the terminal and desktop programs on POSIX systems.
#include <filesystem>
#include <iostream>

#include "core/run.h"
#include "core/texts.h"
#include "platform/command_line.h"
#include "platform/console.h"

int main(int argc, char** argv)
{
    using command_line::Request;
    const int count = argc > 1 ? argc - 1 : 0;
    switch (command_line::read(argv + 1, count, true)) {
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

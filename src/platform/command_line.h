// What the command line asks for. The program takes one optional argument,
// the picture; on Linux also --help and --version, on Windows --help and
// /? (the usual way to ask a Windows program for its usage). Any other
// option, or more than one argument, is a mistake that the caller answers
// with the usage. Shared by the Linux entry point (char) and the Windows one
// (wchar_t).
#pragma once

#include <cstddef>
#include <string_view>

namespace command_line {

enum class Request { dialog, picture, help, version, usage };

// Whose options are understood.
enum class System { posix, windows };

// Whether a narrow or wide argument is exactly the ASCII text option.
template <typename Char>
bool is(std::basic_string_view<Char> argument, std::string_view option)
{
    if (argument.size() != option.size())
        return false;
    for (std::size_t i = 0; i < option.size(); ++i)
        if (argument[i] != static_cast<Char>(option[i]))
            return false;
    return true;
}

// arguments: argv without the program's name. An argument that starts with
// '-' is an option (a picture whose name starts so is given as ./-name);
// on Windows so is "/?", which names no file there ('?' is not allowed in a
// name), while any other argument starting with '/' is a path from the
// drive's root. Any other argument is the picture, even one that names no
// file, which the reader then refuses as it would a file gone since the
// dialog.
template <typename Char>
Request read(const Char* const* arguments, int count, System system)
{
    if (count == 0)
        return Request::dialog;
    if (count > 1)
        return Request::usage;
    const std::basic_string_view<Char> argument(arguments[0]);
    if (system == System::windows && is(argument, "/?"))
        return Request::help;
    if (argument.empty() || argument[0] != static_cast<Char>('-'))
        return Request::picture;
    if (is(argument, "--help"))
        return Request::help;
    if (system == System::posix && is(argument, "--version"))
        return Request::version;
    return Request::usage;
}

} // namespace command_line

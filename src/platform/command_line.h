// What the command line asks for. Without options the program takes one
// optional argument, the picture; on Linux also --help and --version, on
// Windows --help and /? (the usual way to ask a Windows program for its
// usage). Two modes for puzzle makers draw no sheet and ask nothing:
//   --check [--invert] [--json] PICTURE...
//   --export FORMAT [--invert] PICTURE        (FORMAT: non, xml or pattern)
// Any other command line is a mistake that the caller answers with what is
// wrong, when that can be named, and the usage. Shared by the Linux entry
// point (char) and the Windows one (wchar_t).
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "core/texts.h"

namespace command_line {

enum class Request { dialog, picture, help, version, usage, check, export_puzzle };

// Whose options are understood.
enum class System { posix, windows };

// The formats of --export.
enum class Format { non, xml, pattern };

// What is wrong with a command line answered with the usage; the argument
// at fault, where there is one, is Command::culprit.
enum class Mistake {
    none,                // only the usage: two pictures, --help among others
    unknown_option,      // culprit: the option
    unknown_format,      // culprit: the format's name
    no_format,           // --export last
    no_picture,          // a mode without any picture
    one_picture_only,    // --export with several pictures
    two_modes,           // --check and --export together
    option_without_mode, // culprit: --invert or --json without their mode
};

template <typename Char>
struct Command {
    Request request = Request::usage;
    Mistake mistake = Mistake::none;
    std::basic_string_view<Char> culprit;
    bool invert = false;
    bool json = false;
    Format format = Format::non;
    // Indexes into the arguments of the pictures, in the order given.
    std::vector<int> pictures;
};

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
// on Windows so is "/?" given alone, which names no file there ('?' is not
// allowed in a name), while any other argument starting with '/' is a path
// from the drive's root. Any other argument is a picture, even one that
// names no file, which the reader then refuses as it would a file gone since
// the dialog. The options of the modes may come in any order around the
// pictures; FORMAT is the argument right after --export.
template <typename Char>
Command<Char> parse(const Char* const* arguments, int count, System system)
{
    using View = std::basic_string_view<Char>;
    Command<Char> command;
    if (count == 0) {
        command.request = Request::dialog;
        return command;
    }
    bool check = false;
    bool export_puzzle = false;
    View format;
    bool format_given = false;
    View invert_option;
    View json_option;
    for (int i = 0; i < count; ++i) {
        const View argument(arguments[i]);
        const bool option = !argument.empty() && argument[0] == static_cast<Char>('-');
        if (!option) {
            command.pictures.push_back(i);
        } else if (is(argument, "--check")) {
            check = true;
        } else if (is(argument, "--export")) {
            export_puzzle = true;
            if (i + 1 < count) {
                format = View(arguments[++i]);
                format_given = true;
            }
        } else if (is(argument, "--invert")) {
            command.invert = true;
            invert_option = argument;
        } else if (is(argument, "--json")) {
            command.json = true;
            json_option = argument;
        } else if (!is(argument, "--help") && !(system == System::posix && is(argument, "--version"))) {
            command.mistake = Mistake::unknown_option;
            command.culprit = argument;
            return command;
        }
    }
    if (check && export_puzzle) {
        command.mistake = Mistake::two_modes;
        return command;
    }
    if (!check && !export_puzzle) {
        if (command.invert || command.json) {
            command.mistake = Mistake::option_without_mode;
            command.culprit = command.invert ? invert_option : json_option;
            return command;
        }
        command.pictures.clear();
        if (count > 1)
            return command;
        const View argument(arguments[0]);
        if (system == System::windows && is(argument, "/?"))
            command.request = Request::help;
        else if (argument.empty() || argument[0] != static_cast<Char>('-'))
            command.request = Request::picture;
        else if (is(argument, "--help"))
            command.request = Request::help;
        else if (system == System::posix && is(argument, "--version"))
            command.request = Request::version;
        return command;
    }
    // A mode: --help and --version have no place in it.
    for (int i = 0; i < count; ++i) {
        const View argument(arguments[i]);
        if (is(argument, "--help") || is(argument, "--version"))
            return command;
    }
    if (export_puzzle) {
        if (!format_given) {
            command.mistake = Mistake::no_format;
            return command;
        }
        if (is(format, "non")) {
            command.format = Format::non;
        } else if (is(format, "xml")) {
            command.format = Format::xml;
        } else if (is(format, "pattern")) {
            command.format = Format::pattern;
        } else {
            command.mistake = Mistake::unknown_format;
            command.culprit = format;
            return command;
        }
        if (command.json) {
            command.mistake = Mistake::option_without_mode;
            command.culprit = json_option;
            return command;
        }
    }
    if (command.pictures.empty()) {
        command.mistake = Mistake::no_picture;
        return command;
    }
    if (export_puzzle && command.pictures.size() > 1) {
        command.mistake = Mistake::one_picture_only;
        return command;
    }
    command.request = check ? Request::check : Request::export_puzzle;
    return command;
}

// What the command line asks for, without the details of a mode.
template <typename Char>
Request read(const Char* const* arguments, int count, System system)
{
    return parse(arguments, count, system).request;
}

// What is wrong with the command line, as the Windows-1252 text said before
// the usage, the culprit to follow it as given; empty for Mistake::none.
template <typename Char>
std::string_view mistake_text(const Command<Char>& command)
{
    switch (command.mistake) {
    case Mistake::none: return {};
    case Mistake::unknown_option: return texts::unknown_option;
    case Mistake::unknown_format: return texts::unknown_format;
    case Mistake::no_format: return texts::no_format;
    case Mistake::no_picture: return texts::no_picture;
    case Mistake::one_picture_only: return texts::one_picture_only;
    case Mistake::two_modes: return texts::two_modes;
    case Mistake::option_without_mode:
        return is(command.culprit, "--json") ? texts::json_without_check : texts::invert_without_mode;
    }
    return {};
}

// Whether the culprit follows mistake_text.
template <typename Char>
bool names_culprit(const Command<Char>& command)
{
    return command.mistake == Mistake::unknown_option || command.mistake == Mistake::unknown_format;
}

} // namespace command_line

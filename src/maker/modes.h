// The two modes of the command line for puzzle makers: --check reports on
// many pictures, --export writes the puzzle of one in an exchange format.
// Neither draws a sheet, asks a question or writes a file; their outputs
// are UTF-8 text handed to the entry point, which knows where it goes.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/command_line.h"

namespace maker {

// Takes one piece of UTF-8 output.
using Write = std::function<void(std::string_view text)>;

// Checks every picture (as named on the command line; invert: filled and
// empty cells swapped) side by side on the machine's cores and writes the
// report to out in the order given, a paragraph or a JSON line a picture.
// Returns the exit status: 0 when every picture was read and line logic
// alone solves each, 1 when every one was read and some is not solved by
// line logic alone, 2 when a picture could not be read.
int check_pictures(const std::vector<std::filesystem::path>& pictures, bool invert, bool json, const Write& out);

// Writes the puzzle of picture in format to out and returns 0; or, for a
// picture that cannot be read or that the format cannot hold, writes the
// reason as one line to error, nothing to out, and returns 2.
int export_picture(const std::filesystem::path& picture, command_line::Format format, bool invert,
                   const Write& out, const Write& error);

} // namespace maker

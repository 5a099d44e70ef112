// What the Linux entry point asks the platform before a run. Implemented by
// console_platform.cpp (the terminal program) and desktop.cpp (GTK or the
// terminal); the Windows program always has its windows.
#pragma once

#include <optional>
#include <string>

namespace platform {

// Nothing when the dialogs and boxes can be shown. Otherwise why not, as one
// line of UTF-8 for standard error: neither windows nor a terminal to ask
// in, as when a desktop menu starts the program without a usable GTK. A run
// then would end at once as if cancelled, and nobody would see it.
std::optional<std::string> why_no_dialogs();

} // namespace platform

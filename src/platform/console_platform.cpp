// Binds the platform operations to the terminal implementation.
#include "platform/console.h"
#include "platform/platform.h"
#include "platform/startup.h"

namespace platform {

std::optional<std::filesystem::path> open_file_dialog(std::string_view description, std::string_view pattern)
{
    return console::open_file_dialog(description, pattern);
}

void message_ok(std::string_view caption, std::string_view text)
{
    console::message_ok(caption, text);
}

std::optional<std::string> why_no_dialogs()
{
    if (console::can_ask())
        return std::nullopt;
    return console::to_utf8(std::string("carrelune : pas de fen\xEAtres (programme construit sans GTK) ; ")
                                .append(console::no_terminal_either));
}

bool message_yes_no(std::string_view caption, std::string_view text)
{
    return console::message_yes_no(caption, text);
}

} // namespace platform

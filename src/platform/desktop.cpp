// Platform operations of the Linux program: the GTK dialogs when a display
// is there and the GTK module beside the program loads and starts, the
// terminal otherwise. The choice is made once, at the first dialog or box.
#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/console.h"
#include "platform/gtk_module.h"
#include "platform/platform.h"

namespace {

struct GtkDialogs {
    CarreluneGtkOpenFileDialog* open_file_dialog;
    CarreluneGtkMessageOk* message_ok;
    CarreluneGtkMessageYesNo* message_yes_no;
};

bool has_display()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return true;
    }
    return false;
}

template <typename Function>
Function* find(void* module, const char* name)
{
    return reinterpret_cast<Function*>(dlsym(module, name));
}

// The GTK dialogs, or nothing when the terminal must do.
const GtkDialogs* load_gtk_dialogs()
{
    static GtkDialogs dialogs;
    if (!has_display())
        return nullptr;
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return nullptr;
    // Never closed: GTK stays in use until the program ends.
    void* module = dlopen((program.parent_path() / "carrelune-gtk.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
        return nullptr;
    auto* start = find<CarreluneGtkStart>(module, CARRELUNE_GTK_START);
    dialogs = {find<CarreluneGtkOpenFileDialog>(module, CARRELUNE_GTK_OPEN_FILE_DIALOG),
               find<CarreluneGtkMessageOk>(module, CARRELUNE_GTK_MESSAGE_OK),
               find<CarreluneGtkMessageYesNo>(module, CARRELUNE_GTK_MESSAGE_YES_NO)};
    if (start == nullptr || dialogs.open_file_dialog == nullptr || dialogs.message_ok == nullptr ||
        dialogs.message_yes_no == nullptr || !start())
        return nullptr;
    return &dialogs;
}

const GtkDialogs* gtk_dialogs()
{
    static const GtkDialogs* const dialogs = load_gtk_dialogs();
    return dialogs;
}

} // namespace

namespace platform {

std::optional<std::string> open_file_dialog(std::string_view description, std::string_view pattern)
{
    const GtkDialogs* gtk = gtk_dialogs();
    if (gtk == nullptr)
        return console::open_file_dialog(description, pattern);
    std::string path;
    if (!gtk->open_file_dialog(std::string(description).c_str(), std::string(pattern).c_str(), &path))
        return std::nullopt;
    return path;
}

void message_ok(std::string_view caption, std::string_view text)
{
    const GtkDialogs* gtk = gtk_dialogs();
    if (gtk == nullptr)
        console::message_ok(caption, text);
    else
        gtk->message_ok(std::string(caption).c_str(), std::string(text).c_str());
}

bool message_yes_no(std::string_view caption, std::string_view text)
{
    const GtkDialogs* gtk = gtk_dialogs();
    if (gtk == nullptr)
        return console::message_yes_no(caption, text);
    return gtk->message_yes_no(std::string(caption).c_str(), std::string(text).c_str());
}

} // namespace platform

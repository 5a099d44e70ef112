// Platform operations of the Linux program: the GTK dialogs when a display
// is there and the GTK module loads and starts, the terminal otherwise. The
// choice is made once, before the run (platform::why_no_dialogs).
#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/gtk_module.h"
#include "platform/platform.h"
#include "platform/startup.h"

namespace {

struct GtkDialogs {
    CarreluneGtkOpenFileDialog* open_file_dialog;
    CarreluneGtkMessageOk* message_ok;
    CarreluneGtkMessageYesNo* message_yes_no;
};

// The display GTK would open ("DISPLAY=:0"), or nothing without one.
std::optional<std::string> display()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return std::string(name) + "=" + value;
    }
    return std::nullopt;
}

template <typename Function>
Function* find(void* module, const char* name)
{
    return reinterpret_cast<Function*>(dlsym(module, name));
}

// Where the module is looked for, from the program's own folder: beside it
// in a build folder, and in <prefix>/lib/carrelune for <prefix>/bin/carrelune
// once installed. Both are tried, so a build folder and an installed program
// each find their own module and never one from elsewhere.
std::vector<std::filesystem::path> module_places(const std::filesystem::path& program_folder)
{
    return {program_folder / "carrelune-gtk.so", program_folder.parent_path() / "lib" / "carrelune" / "carrelune-gtk.so"};
}

// The GTK dialogs; nothing, with the reason in *why_not, when they cannot
// be had.
const GtkDialogs* open_gtk_dialogs(const std::string& display_name, std::string& why_not)
{
    static GtkDialogs dialogs;
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        why_not = "le programme ne trouve pas son propre dossier (/proc/self/exe : " + error.message() + ")";
        return nullptr;
    }
    const std::vector<std::filesystem::path> places = module_places(program.parent_path());
    const std::filesystem::path* found = nullptr;
    for (const std::filesystem::path& place : places)
        if (found == nullptr && std::filesystem::exists(place, error))
            found = &place;
    if (found == nullptr) {
        why_not = "module carrelune-gtk.so introuvable (ni " + places[0].string() + " ni " + places[1].string() + ")";
        return nullptr;
    }
    // Never closed: GTK stays in use until the program ends.
    void* module = dlopen(found->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* reason = dlerror();
        why_not = "le module GTK ne se charge pas (" + std::string(reason != nullptr ? reason : found->string()) + ")";
        return nullptr;
    }
    auto* start = find<CarreluneGtkStart>(module, CARRELUNE_GTK_START);
    dialogs = {find<CarreluneGtkOpenFileDialog>(module, CARRELUNE_GTK_OPEN_FILE_DIALOG),
               find<CarreluneGtkMessageOk>(module, CARRELUNE_GTK_MESSAGE_OK),
               find<CarreluneGtkMessageYesNo>(module, CARRELUNE_GTK_MESSAGE_YES_NO)};
    if (start == nullptr || dialogs.open_file_dialog == nullptr || dialogs.message_ok == nullptr ||
        dialogs.message_yes_no == nullptr) {
        why_not = "le module " + found->string() + " n'est pas celui de ce programme";
        return nullptr;
    }
    if (!start()) {
        why_not = "GTK ne peut pas ouvrir l'affichage (" + display_name + ")";
        return nullptr;
    }
    return &dialogs;
}

// The dialogs the run uses: GTK's, or the terminal's when gtk is null.
// why_not says why GTK's are not used although a display is set; terminal
// whether the terminal's have anyone to ask (console::can_ask).
struct Choice {
    const GtkDialogs* gtk = nullptr;
    std::string why_not;
    bool terminal = false;
};

// Without a display the terminal is the expected choice and nothing is said;
// with one, the user expected windows, so standard error says why there
// are none (why_no_dialogs says it instead when there is no terminal either).
Choice choose_dialogs()
{
    Choice choice;
    // Asked first: with standard input closed, the first file GTK opens
    // would take its place.
    choice.terminal = console::can_ask();
    const std::optional<std::string> display_name = display();
    if (!display_name)
        return choice;
    choice.gtk = open_gtk_dialogs(*display_name, choice.why_not);
    if (choice.gtk == nullptr && choice.terminal)
        std::cerr << console::to_utf8("carrelune : fen\xEAtres GTK indisponibles : ") << choice.why_not
                  << " ; le terminal prend le relais.\n";
    return choice;
}

const Choice& dialogs_choice()
{
    static const Choice choice = choose_dialogs();
    return choice;
}

const GtkDialogs* gtk_dialogs()
{
    return dialogs_choice().gtk;
}

} // namespace

namespace platform {

std::optional<std::string> why_no_dialogs()
{
    const Choice& choice = dialogs_choice();
    if (choice.gtk != nullptr || choice.terminal)
        return std::nullopt;
    std::string why = choice.why_not.empty()
                          ? console::to_utf8("carrelune : pas d'affichage (ni DISPLAY ni WAYLAND_DISPLAY) ; ")
                          : console::to_utf8("carrelune : fen\xEAtres GTK indisponibles : ") + choice.why_not + " ; ";
    return why.append(console::to_utf8(console::no_terminal_either));
}

std::optional<std::filesystem::path> open_file_dialog(std::string_view description, std::string_view pattern)
{
    const GtkDialogs* gtk = gtk_dialogs();
    if (gtk == nullptr)
        return console::open_file_dialog(description, pattern);
    std::string path;
    if (!gtk->open_file_dialog(std::string(description).c_str(), std::string(pattern).c_str(), &path))
        return std::nullopt;
    return std::filesystem::path(path);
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

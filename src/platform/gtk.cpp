// GTK 3 dialogs for the Linux desktop, built as the module carrelune-gtk.so
// that the program loads when a display is there (see gtk_module.h).
//
// Every window also carries what it is in X properties: WM_WINDOW_ROLE names
// its kind ("carrelune-open-file", "carrelune-message-ok",
// "carrelune-message-yes-no"), _CARRELUNE_MESSAGE holds a box's text as
// the UTF-8 it shows and _CARRELUNE_BUTTONS the labels its buttons show,
// mnemonic marks included, one a line, so that a test, or a screen reader
// bridge, can tell which box is up and what it says without reading pixels.
#include "platform/gtk_module.h"

#include <gtk/gtk.h>

#include <cctype>
#include <initializer_list>
#include <string>
#include <type_traits>

#include "platform/console.h"

namespace {

// Lets GTK finish taking a closed window off the screen before the run goes
// on, so that a box never stays visible behind work that takes a while.
void settle()
{
    while (gtk_events_pending())
        gtk_main_iteration();
}

void set_text_property(GtkWidget* window, const char* name, const std::string& text)
{
    gdk_property_change(gtk_widget_get_window(window), gdk_atom_intern_static_string(name),
                        gdk_atom_intern_static_string("UTF8_STRING"), 8, GDK_PROP_MODE_REPLACE,
                        reinterpret_cast<const guchar*>(text.data()), static_cast<gint>(text.size()));
}

void describe_window(GtkWidget* window, const char* role, const std::string& message,
                     const std::string& button_labels = std::string())
{
    gtk_window_set_role(GTK_WINDOW(window), role);
    if (message.empty())
        return;
    gtk_widget_realize(window);
    set_text_property(window, "_CARRELUNE_MESSAGE", message);
    set_text_property(window, "_CARRELUNE_BUTTONS", button_labels);
}

// A Windows pattern such as "*.bmp" matches without regard to case; GTK 3's
// patterns are case-sensitive, so each letter becomes a class of both cases.
std::string any_case_pattern(std::string_view pattern)
{
    std::string result;
    for (char c : pattern) {
        const unsigned char letter = static_cast<unsigned char>(c);
        if (std::isalpha(letter)) {
            result += '[';
            result += static_cast<char>(std::tolower(letter));
            result += static_cast<char>(std::toupper(letter));
            result += ']';
        } else {
            result += c;
        }
    }
    return result;
}

// One filter named by the description, matching every pattern of the
// Windows-style list ("*.bmp;": patterns separated by semicolons).
GtkFileFilter* make_filter(std::string_view description, std::string_view patterns)
{
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, console::to_utf8(description).c_str());
    while (!patterns.empty()) {
        const std::size_t end = patterns.find(';');
        const std::string_view pattern = patterns.substr(0, end);
        if (!pattern.empty())
            gtk_file_filter_add_pattern(filter, any_case_pattern(pattern).c_str());
        patterns = end == std::string_view::npos ? std::string_view{} : patterns.substr(end + 1);
    }
    return filter;
}

struct Button {
    const char* label;   // with the mnemonic after the underscore
    GtkResponseType response;
};

// A modal box with no parent and no icon; returns the response. The buttons
// are labelled here rather than by GTK, whose own labels follow the locale:
// the program speaks French everywhere, so "Oui" and "Non" on an English
// system too.
gint run_message_box(std::string_view caption, std::string_view text, std::initializer_list<Button> buttons,
                     const char* role, GtkResponseType default_response)
{
    const std::string message = console::to_utf8(text);
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER, GTK_BUTTONS_NONE,
                                               "%s", message.c_str());
    // The labels as the buttons hold them, read back from the widgets.
    std::string labels;
    for (const Button& button : buttons) {
        GtkWidget* widget = gtk_dialog_add_button(GTK_DIALOG(dialog), button.label, button.response);
        if (!labels.empty())
            labels += '\n';
        labels += gtk_button_get_label(GTK_BUTTON(widget));
    }
    gtk_window_set_title(GTK_WINDOW(dialog), console::to_utf8(caption).c_str());
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), default_response);
    describe_window(dialog, role, message, labels);
    const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    settle();
    return response;
}

} // namespace

extern "C" {

bool carrelune_gtk_start()
{
    return gtk_init_check(nullptr, nullptr) != FALSE;
}

bool carrelune_gtk_open_file_dialog(const char* description, const char* pattern, std::string* path)
{
    GtkWidget* dialog = gtk_file_chooser_dialog_new("Ouvrir", nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, "_Annuler",
                                                    GTK_RESPONSE_CANCEL, "_Ouvrir", GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    // GTK's own default fills a small screen when no size was remembered.
    gtk_window_set_default_size(GTK_WINDOW(dialog), 800, 560);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    gtk_file_chooser_set_select_multiple(chooser, FALSE);
    gtk_file_chooser_add_filter(chooser, make_filter(description, pattern));
    // The current folder, where the sheets will land, rather than GTK's
    // "Recent" list.
    gchar* current = g_get_current_dir();
    gtk_file_chooser_set_current_folder(chooser, current);
    g_free(current);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    describe_window(dialog, "carrelune-open-file", std::string());

    // Only an existing regular file ends the dialog with a path; any other
    // confirmed name leaves it open, as the Windows dialog does.
    bool chosen_file = false;
    while (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        gchar* chosen = gtk_file_chooser_get_filename(chooser);
        chosen_file = chosen != nullptr && g_file_test(chosen, G_FILE_TEST_IS_REGULAR);
        if (chosen_file)
            *path = chosen;
        g_free(chosen);
        if (chosen_file)
            break;
    }
    gtk_widget_destroy(dialog);
    settle();
    return chosen_file;
}

void carrelune_gtk_message_ok(const char* caption, const char* text)
{
    run_message_box(caption, text, {{"_OK", GTK_RESPONSE_OK}}, "carrelune-message-ok", GTK_RESPONSE_OK);
}

bool carrelune_gtk_message_yes_no(const char* caption, const char* text)
{
    // Yes is the default button, as in a Windows Yes/No box; closing the
    // box any other way counts as No.
    // GTK's own order: the affirmative button last, at the right.
    return run_message_box(caption, text, {{"_Non", GTK_RESPONSE_NO}, {"_Oui", GTK_RESPONSE_YES}},
                           "carrelune-message-yes-no", GTK_RESPONSE_YES) == GTK_RESPONSE_YES;
}

} // extern "C"

// The module's functions have exactly the types the program loads them as.
static_assert(std::is_same_v<decltype(carrelune_gtk_start), CarreluneGtkStart>);
static_assert(std::is_same_v<decltype(carrelune_gtk_open_file_dialog), CarreluneGtkOpenFileDialog>);
static_assert(std::is_same_v<decltype(carrelune_gtk_message_ok), CarreluneGtkMessageOk>);
static_assert(std::is_same_v<decltype(carrelune_gtk_message_yes_no), CarreluneGtkMessageYesNo>);

// The GTK dialogs live in a module of their own (carrelune-gtk.so, beside
// the program), loaded only when there is a display to show them on: a run
// in a terminal, over ssh or in a script then maps none of GTK's seventy
// libraries, and costs no memory for them.
#pragma once

#include <string>

// Names of the functions the module exports, and their types. Texts are
// NUL-terminated Windows-1252 bytes.
#define CARRELUNE_GTK_START "carrelune_gtk_start"
#define CARRELUNE_GTK_OPEN_FILE_DIALOG "carrelune_gtk_open_file_dialog"
#define CARRELUNE_GTK_MESSAGE_OK "carrelune_gtk_message_ok"
#define CARRELUNE_GTK_MESSAGE_YES_NO "carrelune_gtk_message_yes_no"

extern "C" {
// Opens the display; false when GTK cannot start.
using CarreluneGtkStart = bool();
// Shows the file chooser; true with the chosen path in *path.
using CarreluneGtkOpenFileDialog = bool(const char* description, const char* pattern, std::string* path);
using CarreluneGtkMessageOk = void(const char* caption, const char* text);
using CarreluneGtkMessageYesNo = bool(const char* caption, const char* text);
}

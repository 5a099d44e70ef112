// Windows implementation of the platform operations: the common open-file
// dialog and MessageBoxA, called with the Windows-1252 bytes as they are, and
// the GUI entry point.
#include "platform/platform.h"

#include <windows.h>
#include <commdlg.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "core/run.h"

// The first form of the structure ends after lpTemplateName: 76 bytes in a
// 32-bit program, 136 in a 64-bit one, where its pointers are 8 bytes wide.
// OPENFILENAME_SIZE_VERSION_400A is that size, computed the same way.
static_assert(offsetof(OPENFILENAMEA, lpTemplateName) + sizeof(LPCSTR) == (sizeof(void*) == 4 ? 76 : 136),
              "unexpected size of the first OPENFILENAMEA form");
static_assert((OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST) == 0x1804, "unexpected dialog flags");

namespace platform {

std::optional<std::string> open_file_dialog(std::string_view description, std::string_view pattern)
{
    // One pair of description and pattern, each NUL-terminated, and a final
    // NUL that ends the list.
    std::string filter;
    filter.append(description).push_back('\0');
    filter.append(pattern).push_back('\0');
    filter.push_back('\0');

    // 260 bytes: the longest path the dialog may hand back is 259 bytes and
    // its NUL. A longer choice makes the dialog fail, which counts as no file.
    char path[260];
    path[0] = '\0';

    // Zero-filled, and sized as the structure's first form, without the
    // members later versions appended; only the members below are set.
    OPENFILENAMEA dialog;
    std::memset(&dialog, 0, sizeof dialog);
    dialog.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = path;
    dialog.nMaxFile = sizeof path;
    dialog.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;

    if (GetOpenFileNameA(&dialog) != 1)
        return std::nullopt;
    return std::string(path);
}

void message_ok(std::string_view caption, std::string_view text)
{
    const std::string caption_z(caption);
    const std::string text_z(text);
    MessageBoxA(nullptr, text_z.c_str(), caption_z.c_str(), MB_OK);
}

bool message_yes_no(std::string_view caption, std::string_view text)
{
    const std::string caption_z(caption);
    const std::string text_z(text);
    return MessageBoxA(nullptr, text_z.c_str(), caption_z.c_str(), MB_YESNO) == IDYES;
}

} // namespace platform

// The program takes no command line and no show state: the four arguments
// are ignored and the run's status is the process's.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    return run();
}

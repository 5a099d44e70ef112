// Windows implementation of the platform operations: the common open-file
// dialog and message boxes through the wide (UTF-16) functions, and the GUI
// entry point. The texts are Windows-1252 bytes everywhere else in the
// program; they are converted here, once per call, so that they show the
// same on a Windows of any language and with any code page, and the chosen
// path keeps every character of its name.
#include "platform/platform.h"

#include <windows.h>
#include <commdlg.h>
#include <objbase.h>
#include <shellapi.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/run.h"
#include "core/texts.h"
#include "platform/command_line.h"

// The first form of the structure ends after lpTemplateName: 76 bytes in a
// 32-bit program, 136 in a 64-bit one, where its pointers are 8 bytes wide.
// OPENFILENAME_SIZE_VERSION_400W is that size, computed the same way.
static_assert(offsetof(OPENFILENAMEW, lpTemplateName) + sizeof(LPCWSTR) == (sizeof(void*) == 4 ? 76 : 136),
              "unexpected size of the first OPENFILENAMEW form");
static_assert((OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST) == 0x1804, "unexpected dialog flags");

namespace {

// Windows-1252 bytes as UTF-16. Code page 1252 maps every byte (the five it
// leaves undefined become the control characters of the same value), so the
// conversion cannot fail on the program's texts; embedded NULs are kept.
std::wstring from_1252(std::string_view text)
{
    if (text.empty())
        return std::wstring();
    const int length = static_cast<int>(text.size());
    const int wide_length = MultiByteToWideChar(1252, 0, text.data(), length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(wide_length > 0 ? wide_length : 0), L'\0');
    if (wide_length > 0)
        MultiByteToWideChar(1252, 0, text.data(), length, wide.data(), wide_length);
    return wide;
}

int message_box(std::string_view caption, std::string_view text, UINT style)
{
    const std::wstring caption_w = from_1252(caption);
    const std::wstring text_w = from_1252(text);
    return MessageBoxW(nullptr, text_w.c_str(), caption_w.c_str(), style);
}

} // namespace

namespace platform {

std::optional<std::filesystem::path> open_file_dialog(std::string_view description, std::string_view pattern)
{
    // One pair of description and pattern, each NUL-terminated, and a final
    // NUL that ends the list.
    std::string filter;
    filter.append(description).push_back('\0');
    filter.append(pattern).push_back('\0');
    filter.push_back('\0');
    const std::wstring filter_w = from_1252(filter);

    // 260 characters: the longest path the dialog may hand back is 259 and
    // its NUL. A longer choice makes the dialog fail, which counts as no file.
    wchar_t path[260];
    path[0] = L'\0';

    // Zero-filled, and sized as the structure's first form, without the
    // members later versions appended; only the members below are set.
    OPENFILENAMEW dialog;
    std::memset(&dialog, 0, sizeof dialog);
    dialog.lStructSize = OPENFILENAME_SIZE_VERSION_400W;
    dialog.lpstrFilter = filter_w.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = path;
    dialog.nMaxFile = sizeof path / sizeof path[0];
    dialog.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;

    if (GetOpenFileNameW(&dialog) != 1)
        return std::nullopt;
    // The path is wide inside std::filesystem::path here: nothing is lost.
    return std::filesystem::path(path);
}

void message_ok(std::string_view caption, std::string_view text)
{
    message_box(caption, text, MB_OK);
}

bool message_yes_no(std::string_view caption, std::string_view text)
{
    return message_box(caption, text, MB_YESNO) == IDYES;
}

} // namespace platform

namespace {

// A picture from the command line (drag-and-drop onto the program, "Open
// with"), used as if chosen in the dialog. The dialog makes the chosen
// file's folder the current one, so the sheets land beside the picture; the
// same is done here. The path is made absolute first, as the dialog's is,
// since a relative one would no longer name the file afterwards. When the
// folder does not exist the current folder stays, and the reader says it
// cannot open the file.
int run_with_picture(const wchar_t* argument)
{
    std::filesystem::path picture(argument);
    std::error_code error;
    if (!picture.empty()) {
        const std::filesystem::path absolute = std::filesystem::absolute(picture, error);
        if (!error) {
            picture = absolute;
            std::filesystem::current_path(picture.parent_path(), error);
        }
    }
    return run(picture);
}

// The command line is read wide, from the system, so that a picture of any
// name opens; the arguments given to wWinMain are ignored.
int run_program()
{
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr)
        return run();
    using command_line::Request;
    const Request request = command_line::read(arguments + 1, count > 1 ? count - 1 : 0, command_line::System::windows);
    int status = 2;
    if (request == Request::dialog) {
        status = run();
    } else if (request == Request::picture) {
        status = run_with_picture(arguments[1]);
    } else {
        // Asked for (/? or --help) or after a wrong command line: a GUI
        // program has no standard output, so the usage is a box either way.
        platform::message_ok(texts::caption, texts::usage_windows);
        if (request == Request::help)
            status = 0;
    }
    LocalFree(arguments);
    return status;
}

} // namespace

// The run's status is the process's.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    // COM, once for the whole run and on this thread, before any thread is
    // started: the open-file dialog and the PNG decoder (WIC) both use it,
    // the dialog in a single-threaded apartment.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const int status = run_program();
    if (SUCCEEDED(com))
        CoUninitialize();
    return status;
}

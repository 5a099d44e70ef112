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

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "core/run.h"
#include "core/texts.h"
#include "maker/modes.h"
#include "platform/command_line.h"
#include "platform/utf8.h"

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

// UTF-16 as UTF-8 and back; what does not convert is left out.
std::string utf8_from_wide(std::wstring_view text)
{
    if (text.empty())
        return std::string();
    const int length = static_cast<int>(text.size());
    const int narrow_length = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(narrow_length > 0 ? narrow_length : 0), '\0');
    if (narrow_length > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), length, narrow.data(), narrow_length, nullptr, nullptr);
    return narrow;
}

std::wstring wide_from_utf8(std::string_view text)
{
    if (text.empty())
        return std::wstring();
    const int length = static_cast<int>(text.size());
    const int wide_length = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(wide_length > 0 ? wide_length : 0), L'\0');
    if (wide_length > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), wide_length);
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

std::string utf8_from_1252(std::string_view text)
{
    return utf8_from_wide(from_1252(text));
}

} // namespace platform

namespace {

// Where the makers' modes print. carrelune.exe is a GUI program: started
// from a console it has none of its own, so it prints into the console that
// started it, or into the file or pipe its output is redirected to. Started
// with no console at all (from the Explorer, a shortcut), what it would
// print is gathered and shown in a box at the end.
struct Stream {
    HANDLE handle = nullptr;
    bool console = false;
};

struct Outputs {
    Stream out;
    Stream error;
    std::string gathered;   // UTF-8, for the box
};

bool usable(HANDLE handle)
{
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

Outputs open_outputs()
{
    Outputs outputs;
    outputs.out.handle = GetStdHandle(STD_OUTPUT_HANDLE);
    outputs.error.handle = GetStdHandle(STD_ERROR_HANDLE);
    if ((!usable(outputs.out.handle) || !usable(outputs.error.handle)) && AttachConsole(ATTACH_PARENT_PROCESS)) {
        // The console's own screen buffer, for the streams not redirected.
        const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                           nullptr, OPEN_EXISTING, 0, nullptr);
        for (Stream* stream : {&outputs.out, &outputs.error})
            if (!usable(stream->handle))
                stream->handle = console;
    }
    for (Stream* stream : {&outputs.out, &outputs.error}) {
        DWORD mode = 0;
        stream->console = usable(stream->handle) && GetConsoleMode(stream->handle, &mode) != 0;
    }
    return outputs;
}

// A console shows UTF-16 written as such, whatever its code page; a file or
// a pipe gets the UTF-8 bytes.
void write_to(Outputs& outputs, Stream& stream, std::string_view text)
{
    if (!usable(stream.handle)) {
        outputs.gathered.append(text);
        return;
    }
    if (stream.console) {
        const std::wstring wide = wide_from_utf8(text);
        for (std::size_t at = 0; at < wide.size();) {
            DWORD written = 0;
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - at, 8192));
            if (!WriteConsoleW(stream.handle, wide.data() + at, chunk, &written, nullptr) || written == 0)
                return;
            at += written;
        }
        return;
    }
    for (std::size_t at = 0; at < text.size();) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - at, 1 << 20));
        if (!WriteFile(stream.handle, text.data() + at, chunk, &written, nullptr) || written == 0)
            return;
        at += written;
    }
}

int run_mode(const command_line::Command<wchar_t>& command, wchar_t** arguments)
{
    std::vector<std::filesystem::path> pictures;
    for (const int index : command.pictures)
        pictures.emplace_back(arguments[1 + index]);
    Outputs outputs = open_outputs();
    const maker::Write out = [&](std::string_view text) { write_to(outputs, outputs.out, text); };
    const maker::Write error = [&](std::string_view text) { write_to(outputs, outputs.error, text); };
    const int status = command.request == command_line::Request::check
                           ? maker::check_pictures(pictures, command.invert, command.json, out)
                           : maker::export_picture(pictures[0], command.format, command.invert, out, error);
    if (!outputs.gathered.empty()) {
        const std::wstring text = wide_from_utf8(outputs.gathered);
        const std::wstring caption = from_1252(texts::caption);
        MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_OK);
    }
    return status;
}

// What is wrong with a command line, as the line the usage box starts with;
// empty when only the usage is said. The argument at fault keeps every
// character.
std::wstring mistake_line(const command_line::Command<wchar_t>& command)
{
    if (command.mistake == command_line::Mistake::none)
        return std::wstring();
    std::wstring line = from_1252(command_line::mistake_text(command));
    if (command_line::names_culprit(command))
        line.append(command.culprit);
    return line.append(L"\n\n");
}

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
    const command_line::Command<wchar_t> command =
        command_line::parse(arguments + 1, count > 1 ? count - 1 : 0, command_line::System::windows);
    const Request request = command.request;
    int status = 2;
    if (request == Request::check || request == Request::export_puzzle) {
        status = run_mode(command, arguments);
    } else if (request == Request::dialog) {
        status = run();
    } else if (request == Request::picture) {
        status = run_with_picture(arguments[1]);
    } else {
        // Asked for (/? or --help) or after a wrong command line: a GUI
        // program has no standard output, so the usage is a box either way,
        // after what is wrong, if anything.
        const std::wstring text = mistake_line(command) + from_1252(texts::usage_windows);
        const std::wstring caption = from_1252(texts::caption);
        MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_OK);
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

// Safe replacement's file-system operations on Windows, with the wide
// functions so that every character of a name is kept.
#include "core/file_replace_system.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdint>
#include <fcntl.h>
#include <io.h>

namespace replace_system {

namespace {

Outcome outcome_of_error(DWORD error)
{
    switch (error) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return Outcome::name_taken;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return Outcome::missing;
    default:
        return Outcome::failed;
    }
}

} // namespace

Outcome create_new_file(const std::filesystem::path& path, std::FILE*& stream)
{
    // CREATE_NEW fails on any existing name, a link included. No sharing:
    // nobody else opens the file while it is being written.
    const HANDLE handle =
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return outcome_of_error(::GetLastError());
    const int fd = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(handle);
        ::DeleteFileW(path.c_str());
        return Outcome::failed;
    }
    stream = ::_fdopen(fd, "wb");
    if (!stream) {
        ::_close(fd);   // closes the handle too
        ::DeleteFileW(path.c_str());
        return Outcome::failed;
    }
    return Outcome::done;
}

bool flush_to_device(std::FILE* stream)
{
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
    return handle != INVALID_HANDLE_VALUE && ::FlushFileBuffers(handle) != 0;
}

Kind kind_of(const std::filesystem::path& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Kind::nothing : Kind::other;
    }
    // A link to a folder counts as a folder: a file cannot be moved over it.
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return Kind::folder;
    if (attributes & FILE_ATTRIBUTE_READONLY)
        return Kind::locked;
    // A program that holds the file open without sharing deletion (a viewer,
    // a printing dialog) keeps every name of it in place until it closes it.
    const HANDLE handle = ::CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ? Kind::locked : Kind::other;
    }
    ::CloseHandle(handle);
    return Kind::other;
}

Outcome hard_link(const std::filesystem::path& target, const std::filesystem::path& link_name)
{
    if (::CreateHardLinkW(link_name.c_str(), target.c_str(), nullptr))
        return Outcome::done;
    return outcome_of_error(::GetLastError());
}

bool move_over(const std::filesystem::path& from, const std::filesystem::path& to)
{
    // Write-through: the call returns once the move is on the device, so the
    // folder needs no flush of its own.
    return ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool remove_file(const std::filesystem::path& path)
{
    return ::DeleteFileW(path.c_str()) != 0;
}

bool flush_folder(const std::filesystem::path&)
{
    return true;
}

unsigned long process_number()
{
    return ::GetCurrentProcessId();
}

} // namespace replace_system

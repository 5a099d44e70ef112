// The file-system operations that safe replacement is built from, one file
// per system implementing them (file_replace_posix.cpp, file_replace_win32.cpp;
// the build links one). Only file_replace.cpp uses them.
#pragma once

#include <cstdio>
#include <filesystem>

namespace replace_system {

enum class Outcome {
    done,
    name_taken,   // something, of any kind, already has the new name
    missing,      // the file to act on is not there
    failed,       // any other refusal
};

// Creates path as a new, empty ordinary file and opens it for binary
// writing. Never opens, truncates or follows anything that already has that
// name, a dangling link included. The stream is set on success only.
Outcome create_new_file(const std::filesystem::path& path, std::FILE*& stream);

// Sends what the stream holds (already flushed from its own buffer) to the
// device. True once the system says the bytes are stored.
bool flush_to_device(std::FILE* stream);

enum class Kind {
    nothing,
    folder,
    locked,   // cannot be moved over or removed now (Windows: read-only, or open without delete sharing)
    other,
};

// What is at path, without following a link there.
Kind kind_of(const std::filesystem::path& path);

// Makes link_name a second name of the file at target (a link there stays a
// link: it is not followed).
Outcome hard_link(const std::filesystem::path& target, const std::filesystem::path& link_name);

// Renames from to to in one step, replacing whatever file (or link) is at
// to; the change reaches the device before it returns where the system
// allows that.
bool move_over(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes the name path; never a folder.
bool remove_file(const std::filesystem::path& path);

// Makes the renames and removals in folder durable (POSIX: fsync of the
// folder); a no-op where moving already waited for the device.
bool flush_folder(const std::filesystem::path& folder);

// A number that differs between processes running at the same time.
unsigned long process_number();

} // namespace replace_system

// Replacing output files without ever losing or garbling the earlier ones.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <span>

// One file to write: where it goes, and what fills it (false when a write
// failed; the stream's own error flag is checked as well).
struct NewFile {
    std::filesystem::path name;
    std::function<bool(std::FILE*)> write_body;
};

// Writes every file of files under a new name of its own beside its target
// (created exclusively: nothing that exists there is opened, truncated or
// followed), flushes each to the device, and only then puts them in place
// of their targets, all or none. When anything fails, every target keeps
// exactly what it held (a replacement already made is undone) and none of
// the new names stays behind. A symbolic link at a target is itself
// replaced; what it points to is never written. A folder at a target is
// never replaced.
// Returns the index of the first file that could not be written or put in
// place, or files.size() when every target holds its new content.
std::size_t replace_files(std::span<const NewFile> files);

// The same for one file. True when name now holds the new content.
bool replace_file(const std::filesystem::path& name, const std::function<bool(std::FILE*)>& write_body);

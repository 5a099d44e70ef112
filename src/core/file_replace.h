// Replacing an output file without ever losing the earlier one.
#pragma once

#include <cstdio>
#include <functional>

// Opens a temporary file beside file_name, lets write_body fill it, and, when
// write_body and the close both succeeded, renames it over file_name. On any
// failure the temporary file is removed and file_name is left as it was.
// Returns true when file_name now holds the new content.
bool replace_file(const char* file_name, const std::function<bool(std::FILE*)>& write_body);

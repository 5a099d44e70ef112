// Output files are written under a temporary name in the same folder and
// renamed over the target only when complete, so a failed write (full disk,
// read-only folder, target that is a folder) never destroys the earlier file.
#include "core/file_replace.h"

#include <filesystem>
#include <string>
#include <system_error>

bool replace_file(const char* file_name, const std::function<bool(std::FILE*)>& write_body)
{
    const std::string temporary = std::string(file_name) + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file)
        return false;
    bool written;
    try {
        written = write_body(file);
    } catch (...) {
        std::fclose(file);
        std::remove(temporary.c_str());
        throw;
    }
    written = std::fflush(file) == 0 && written && !std::ferror(file);
    if (std::fclose(file) != 0)
        written = false;
    if (written) {
        std::error_code error;
        std::filesystem::rename(temporary, file_name, error);
        written = !error;
    }
    if (!written)
        std::remove(temporary.c_str());
    return written;
}

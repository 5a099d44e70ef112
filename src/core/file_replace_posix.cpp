// Safe replacement's file-system operations on POSIX systems.
#include "core/file_replace_system.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace replace_system {

namespace {

Outcome outcome_of_errno()
{
    switch (errno) {
    case EEXIST: return Outcome::name_taken;
    case ENOENT: return Outcome::missing;
    default: return Outcome::failed;
    }
}

} // namespace

Outcome create_new_file(const std::filesystem::path& path, std::FILE*& stream)
{
    // O_EXCL with O_CREAT fails on any existing name, a link included, so
    // nothing planted there is ever written through; O_NOFOLLOW says the
    // same for systems that would otherwise look at a link. 0666 lets the
    // umask decide the permissions, as for any file the user makes.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return outcome_of_errno();
    stream = ::fdopen(fd, "wb");
    if (!stream) {
        ::close(fd);
        ::unlink(path.c_str());
        return Outcome::failed;
    }
    return Outcome::done;
}

bool flush_to_device(std::FILE* stream)
{
    return ::fsync(::fileno(stream)) == 0;
}

Kind kind_of(const std::filesystem::path& path)
{
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0)
        return errno == ENOENT ? Kind::nothing : Kind::other;
    return S_ISDIR(status.st_mode) ? Kind::folder : Kind::other;
}

Outcome hard_link(const std::filesystem::path& target, const std::filesystem::path& link_name)
{
    // Flags 0: a symbolic link at target gets a second name itself.
    if (::linkat(AT_FDCWD, target.c_str(), AT_FDCWD, link_name.c_str(), 0) == 0)
        return Outcome::done;
    return outcome_of_errno();
}

bool move_over(const std::filesystem::path& from, const std::filesystem::path& to)
{
    // rename replaces a link at to by from, and never follows it. Its
    // durability comes from flush_folder afterwards.
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool remove_file(const std::filesystem::path& path)
{
    // unlink, not remove: an empty folder put in the way is not removed.
    return ::unlink(path.c_str()) == 0;
}

bool flush_folder(const std::filesystem::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool flushed = ::fsync(fd) == 0;
    ::close(fd);
    return flushed;
}

unsigned long process_number()
{
    return static_cast<unsigned long>(::getpid());
}

} // namespace replace_system

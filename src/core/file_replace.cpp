// Safe replacement of output files.
//
// Each new file is created under a name of its own beside its target, so
// that a link or file planted at a predictable name is never written
// through and two runs in one folder never share a file. It is written,
// flushed to the device and closed; only when every new file is complete do
// they replace their targets, one after the other. Until the last one is in
// place, every earlier target keeps a second name (a hard link, or where the
// file system has none, such as FAT on most USB sticks, the file itself is
// moved to that name), so that a refused replacement can be undone and the
// set of files is either all old or all new. After the moves the folder is
// flushed, so that after a power cut the names lead to the complete files.
//
// Limits: the set is replaced one file at a time, so another program that
// looks in the folder during the few microseconds of the moves may see one
// new and one old file; and where the earlier file has to be moved aside its
// name is missing for a moment. If putting an earlier file back fails too,
// it is left under its second name rather than lost.
#include "core/file_replace.h"

#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/file_replace_system.h"

namespace {

namespace sys = replace_system;

// Names tried before giving up: a name is only ever taken by another run
// choosing it at the same moment, a file left by a crashed run, or one
// planted there.
constexpr int name_attempts = 100;

// A fresh name beside target: its own name, the process number and a
// number that changes with every call and with the clock, ending in .tmp.
std::filesystem::path name_beside(const std::filesystem::path& target)
{
    static std::uint32_t calls = 0;
    const auto ticks = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::uint64_t mixed = (ticks ^ (std::uint64_t{++calls} << 40)) * 0x9E3779B97F4A7C15ull;
    mixed ^= mixed >> 29;
    char tag[9];
    for (int i = 7; i >= 0; --i, mixed >>= 4)
        tag[i] = "0123456789abcdef"[mixed & 15];
    tag[8] = '\0';
    std::string suffix = ".";
    suffix.append(std::to_string(sys::process_number())).append("-").append(tag).append(".tmp");
    std::filesystem::path name = target;
    name += suffix;
    return name;
}

// What becomes of one file on the way.
struct Slot {
    std::filesystem::path temporary;   // the new file, while it is not at its target
    std::filesystem::path kept;        // a second name of the earlier target, while it may be put back
    bool moved_aside = false;          // kept is the earlier file's only name: its own is empty
    bool placed = false;               // the new file is at its target
};

// Creates a new file beside target under a fresh name.
sys::Outcome create_beside(const std::filesystem::path& target, std::filesystem::path& name, std::FILE*& stream)
{
    sys::Outcome outcome = sys::Outcome::name_taken;
    for (int attempt = 0; attempt < name_attempts && outcome == sys::Outcome::name_taken; ++attempt) {
        name = name_beside(target);
        outcome = sys::create_new_file(name, stream);
    }
    return outcome;
}

// Writes one new file completely and flushes it to the device; on failure
// the slot still names the file, for removal.
bool write_new_file(const NewFile& file, Slot& slot)
{
    std::FILE* stream = nullptr;
    std::filesystem::path name;
    if (create_beside(file.name, name, stream) != sys::Outcome::done)
        return false;
    slot.temporary = name;
    bool written;
    try {
        written = file.write_body(stream);
    } catch (...) {
        std::fclose(stream);
        throw;
    }
    // The stream's error flag catches a failed write that write_body did
    // not check. Flushed before it is closed: a file that replaces an
    // earlier one must be on the device, or a power cut could leave the
    // new name leading to an empty or partial file.
    written = std::fflush(stream) == 0 && written && !std::ferror(stream) && sys::flush_to_device(stream);
    if (std::fclose(stream) != 0)
        written = false;
    return written;
}

// Gives the earlier file at target a second name, so that it can be put
// back. False when target must not or cannot be replaced.
bool keep_earlier(const std::filesystem::path& target, Slot& slot)
{
    switch (sys::kind_of(target)) {
    case sys::Kind::nothing:
        return true;
    case sys::Kind::folder:
        // Never moved aside, and a file cannot take its place anyway.
        return false;
    case sys::Kind::locked:
        // Refused before a second name is made: a second name of a file
        // held open without delete sharing could not be removed again.
        return false;
    case sys::Kind::other:
        break;
    }
    sys::Outcome linked = sys::Outcome::name_taken;
    std::filesystem::path name;
    for (int attempt = 0; attempt < name_attempts && linked == sys::Outcome::name_taken; ++attempt) {
        name = name_beside(target);
        linked = sys::hard_link(target, name);
    }
    switch (linked) {
    case sys::Outcome::done:
        slot.kept = name;
        return true;
    case sys::Outcome::missing:
        return true;   // gone since it was looked at: nothing to keep
    case sys::Outcome::name_taken:
        return false;
    case sys::Outcome::failed:
        break;
    }
    // No hard links here (FAT), or not for this file (another user's, where
    // the system protects hard links): move the earlier file itself to a
    // name reserved by creating it.
    std::FILE* reserved = nullptr;
    if (create_beside(target, name, reserved) != sys::Outcome::done)
        return false;
    std::fclose(reserved);
    if (!sys::move_over(target, name)) {
        sys::remove_file(name);
        return false;
    }
    slot.kept = name;
    slot.moved_aside = true;
    return true;
}

// Writes every file, then puts each in place. Returns the index of the
// file that failed, or files.size().
std::size_t write_and_place(std::span<const NewFile> files, std::vector<Slot>& slots, bool& moving)
{
    for (std::size_t i = 0; i < files.size(); ++i)
        if (!write_new_file(files[i], slots[i]))
            return i;
    moving = true;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // The last file needs no second name: once it is in place nothing
        // is left that could fail, and a refused move changes nothing.
        const bool last = i + 1 == files.size();
        if (!last && !keep_earlier(files[i].name, slots[i]))
            return i;
        if (!sys::move_over(slots[i].temporary, files[i].name))
            return i;
        slots[i].temporary.clear();
        slots[i].placed = true;
    }
    return files.size();
}

// Puts every earlier file back and removes every new one, last file first.
void undo(std::span<const NewFile> files, std::vector<Slot>& slots)
{
    for (std::size_t i = files.size(); i-- > 0;) {
        Slot& slot = slots[i];
        if (slot.placed || slot.moved_aside) {
            // The earlier file goes back over the new one, or into its own
            // empty name; without one there was no earlier file.
            if (!slot.kept.empty()) {
                if (sys::move_over(slot.kept, files[i].name))
                    slot.kept.clear();
            } else {
                sys::remove_file(files[i].name);
            }
        } else if (!slot.kept.empty()) {
            // Still in place under its own name (a move over it was refused,
            // as for a read-only file on Windows): only the second name goes.
            if (sys::remove_file(slot.kept))
                slot.kept.clear();
        }
        if (!slot.temporary.empty())
            sys::remove_file(slot.temporary);
    }
}

// Makes the moves durable: once per folder that holds a target.
void flush_folders(std::span<const NewFile> files)
{
    std::set<std::filesystem::path> folders;
    for (const NewFile& file : files) {
        const std::filesystem::path folder = file.name.parent_path();
        folders.insert(folder.empty() ? std::filesystem::path(".") : folder);
    }
    // The files are complete and in place (or back) either way; a folder
    // that cannot be flushed (some file systems refuse) changes nothing the
    // run could still mend.
    for (const std::filesystem::path& folder : folders)
        sys::flush_folder(folder);
}

} // namespace

std::size_t replace_files(std::span<const NewFile> files)
{
    std::vector<Slot> slots(files.size());
    bool moving = false;
    std::size_t failed;
    try {
        failed = write_and_place(files, slots, moving);
    } catch (...) {
        undo(files, slots);
        throw;
    }
    if (failed < files.size())
        undo(files, slots);
    if (moving)
        flush_folders(files);
    // The second names go only after the flush, since until then a power
    // cut could still need them; and only on success, since after an undo
    // a name still kept holds an earlier file that could not be put back.
    if (failed == files.size())
        for (Slot& slot : slots)
            if (!slot.kept.empty())
                sys::remove_file(slot.kept);
    return failed;
}

bool replace_file(const std::filesystem::path& name, const std::function<bool(std::FILE*)>& write_body)
{
    const NewFile file[] = {{name, write_body}};
    return replace_files(file) == 1;
}

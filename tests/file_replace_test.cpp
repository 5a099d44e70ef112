// Safe replacement on its own: a set of files replaced all or none, new
// files of their own, ordinary permissions; and, in the built program's
// system-call trace, every new file flushed before it replaces an old one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

#include "core/file_replace.h"
#include "test_support.h"

using fixture::Bytes;

namespace {

namespace fs = std::filesystem;

class FileReplaceTest : public ProgramTest {
protected:
    std::vector<std::string> names_here() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

std::function<bool(std::FILE*)> writes(std::string text)
{
    return [text](std::FILE* file) { return std::fwrite(text.data(), 1, text.size(), file) == text.size(); };
}

std::string text_of(const fs::path& path)
{
    const Bytes bytes = fixture::read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

// Three files, each case spoiling one of them in one way: the result names
// it, and every file is then what it was before (or absent, if it was).
TEST_F(FileReplaceTest, ASetOfFilesIsReplacedWholeOrNotAtAll)
{
    struct Case {
        const char* name;
        const char* folder_at;          // this target is a folder
        const char* refused_by;         // this file's write_body returns false
        const char* without_earlier;    // this target does not exist beforehand
        std::size_t result;
    };
    const Case cases[] = {
        {"nothing in the way", nullptr, nullptr, nullptr, 3},
        {"nothing in the way, b new", nullptr, nullptr, "b", 3},
        {"the last a folder: both others put back", "c", nullptr, nullptr, 2},
        {"the middle a folder", "b", nullptr, nullptr, 1},
        {"the first a folder", "a", nullptr, nullptr, 0},
        {"the last a folder, a new: a removed again", "c", nullptr, "a", 2},
        {"the last one's write fails", nullptr, "c", nullptr, 2},
        {"the first one's write fails", nullptr, "a", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : fs::directory_iterator(folder_.path()))
            fs::remove_all(entry.path());
        std::vector<std::string> before;
        for (const char* name : {"a", "b", "c"}) {
            if (c.folder_at && name == std::string_view(c.folder_at)) {
                fs::create_directory(name);
                before.push_back(name);
            } else if (!c.without_earlier || name != std::string_view(c.without_earlier)) {
                fixture::write_file(name, Bytes{'o', 'l', 'd', static_cast<std::uint8_t>(name[0])});
                before.push_back(name);
            }
        }
        std::vector<NewFile> files;
        for (const char* name : {"a", "b", "c"}) {
            const bool refuses = c.refused_by && name == std::string_view(c.refused_by);
            files.push_back({name, refuses ? std::function<bool(std::FILE*)>([](std::FILE*) { return false; })
                                           : writes(std::string("new ") + name)});
        }
        EXPECT_EQ(replace_files(files), c.result);
        const bool replaced = c.result == files.size();
        const std::vector<std::string> all = {"a", "b", "c"};
        EXPECT_EQ(names_here(), replaced ? all : before);
        for (const char* name : {"a", "b", "c"}) {
            if (!fs::is_regular_file(name))
                continue;
            EXPECT_EQ(text_of(name), replaced ? std::string("new ") + name : std::string("old") + name) << name;
        }
    }
}

TEST_F(FileReplaceTest, AnExceptionWhileWritingLeavesEverythingAsItWas)
{
    fixture::write_file("a", Bytes{'o', 'l', 'd'});
    const NewFile files[] = {
        {"a", writes("new a")},
        {"b", [](std::FILE*) -> bool { throw std::runtime_error("out of something"); }},
    };
    EXPECT_THROW(replace_files(files), std::runtime_error);
    EXPECT_EQ(names_here(), std::vector<std::string>{"a"});
    EXPECT_EQ(text_of("a"), "old");
}

// A second replacement of the same file that starts while the first is
// still writing, as a second run in the same folder would: each gets a new
// file of its own, and the one that finishes last wins.
TEST_F(FileReplaceTest, TwoReplacementsAtOnceNeverShareAFile)
{
    fixture::write_file("sheet.bmp", Bytes{'o', 'l', 'd'});
    std::vector<std::string> during;
    const bool outer = replace_file("sheet.bmp", [&](std::FILE* file) {
        if (std::fputs("first", file) < 0)
            return false;
        const bool inner = replace_file("sheet.bmp", [&](std::FILE* other) {
            during = names_here();
            return std::fputs("second", other) >= 0;
        });
        EXPECT_TRUE(inner);
        EXPECT_EQ(text_of("sheet.bmp"), "second");
        return true;
    });
    EXPECT_TRUE(outer);
    ASSERT_EQ(during.size(), 3u);   // the target and two new files
    EXPECT_EQ(during[0], "sheet.bmp");
    for (const std::string& name : {during[1], during[2]})
        EXPECT_EQ(name.rfind("sheet.bmp.", 0), 0u) << name;
    EXPECT_EQ(text_of("sheet.bmp"), "first");
    EXPECT_EQ(names_here(), std::vector<std::string>{"sheet.bmp"});
}

TEST_F(FileReplaceTest, NewFilesGetTheUsualPermissionsUnderTheUmask)
{
    for (mode_t mask : {022, 077, 002}) {
        SCOPED_TRACE(mask);
        const mode_t previous = umask(mask);
        const bool written = replace_file("page.html", writes("page"));
        umask(previous);
        ASSERT_TRUE(written);
        struct stat status;
        ASSERT_EQ(stat("page.html", &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);
    }
}

// The system calls of the built program, as strace records them, show each
// new file written, flushed with fsync and closed before it is renamed over
// its target, both sheets complete before either replaces anything, and the
// folder flushed after the moves.
TEST_F(FileReplaceTest, TheProgramFlushesEveryNewFileBeforeItReplacesTheOldOne)
{
    if (std::system("strace -V > /dev/null 2>&1") != 0) {
        if (std::getenv("CI"))
            FAIL() << "strace is not installed (Debian: strace); CI must run this";
        GTEST_SKIP() << "strace is not installed (Debian: strace): the system-call trace was not checked";
    }
    const std::string picture = picture_file(fixture::mono_bmp(random_picture(30, 20, 5, 70)));
    for (const char* name : {"solution.bmp", "out.bmp", "out.html"})
        fixture::write_file(name, Bytes{'o', 'l', 'd'});
    std::ofstream(folder_.path() / "answers.txt") << picture << "\n\n";
    // LeakSanitizer cannot work under ptrace: in a sanitizer build the traced
    // program is checked for leaks by the other runs of it, not this one.
    const std::string command =
        "cd '" + folder_.path().string() +
        "' && ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" "
        "env -u DISPLAY -u WAYLAND_DISPLAY strace -qq -o trace.txt "
        "-e trace=open,openat,creat,write,writev,pwrite64,fsync,fdatasync,close,rename,renameat,renameat2,"
        "link,linkat,unlink,unlinkat '" CARRELUNE_EXE "' < answers.txt > printed.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ASSERT_EQ(fixture::read_file("out.html").size(), 104u);

    struct NewFileState {
        bool exclusive = false;   // created with O_EXCL and O_NOFOLLOW
        bool written = false;
        bool flushed_since_write = false;
        bool open = false;
    };
    std::map<std::string, NewFileState> files;   // by name
    std::map<int, std::string> open_fds;
    std::vector<std::string> replaced;            // targets, in order
    int folder_fd = -1;
    bool folder_flushed_after_last_move = false;
    const std::regex call(R"(^(\w+)\((.*)\)\s+= (-?\d+))");
    const std::regex quoted(R"re("((?:[^"\\]|\\.)*)")re");
    std::ifstream trace(folder_.path() / "trace.txt");
    std::string line;
    std::size_t calls = 0;
    while (std::getline(trace, line)) {
        std::smatch m;
        if (!std::regex_search(line, m, call))
            continue;
        ++calls;
        const std::string name = m[1], args = m[2];
        const long result = std::stol(m[3]);
        std::vector<std::string> strings;
        for (std::sregex_iterator it(args.begin(), args.end(), quoted), end; it != end; ++it)
            strings.push_back((*it)[1]);
        const int first_fd = std::atoi(args.c_str());
        if ((name == "openat" || name == "open") && result >= 0 && !strings.empty()) {
            open_fds[static_cast<int>(result)] = strings[0];
            if (args.find("O_DIRECTORY") != std::string::npos)
                folder_fd = static_cast<int>(result);
            if (args.find("O_CREAT") != std::string::npos) {
                NewFileState& file = files[strings[0]];
                file.exclusive = args.find("O_EXCL") != std::string::npos &&
                                 args.find("O_NOFOLLOW") != std::string::npos;
                file.open = true;
            }
        } else if ((name == "write" || name == "writev" || name == "pwrite64") && open_fds.count(first_fd)) {
            if (files.count(open_fds[first_fd])) {
                files[open_fds[first_fd]].written = true;
                files[open_fds[first_fd]].flushed_since_write = false;
            }
        } else if ((name == "fsync" || name == "fdatasync") && result == 0) {
            if (first_fd == folder_fd)
                folder_flushed_after_last_move = true;
            else if (open_fds.count(first_fd) && files.count(open_fds[first_fd]))
                files[open_fds[first_fd]].flushed_since_write = true;
        } else if (name == "close" && result == 0) {
            if (open_fds.count(first_fd) && files.count(open_fds[first_fd]))
                files[open_fds[first_fd]].open = false;
            open_fds.erase(first_fd);
            if (first_fd == folder_fd)
                folder_fd = -1;
        } else if (name.rfind("rename", 0) == 0 && result == 0 && strings.size() == 2) {
            const std::string& target = strings[1];
            if (target != "solution.bmp" && target != "out.bmp" && target != "out.html")
                continue;
            SCOPED_TRACE(line);
            ASSERT_TRUE(files.count(strings[0])) << "not a file the program created";
            const NewFileState& file = files[strings[0]];
            EXPECT_TRUE(file.exclusive);
            EXPECT_TRUE(file.written);
            EXPECT_TRUE(file.flushed_since_write);
            EXPECT_FALSE(file.open);
            if (target != "out.html") {
                // Both sheets are complete before the first replaces anything.
                std::size_t complete = 0;
                for (const auto& [new_name, state] : files)
                    if (new_name.rfind("out.html", 0) != 0 && state.flushed_since_write && !state.open)
                        ++complete;
                EXPECT_GE(complete, 2u);
            }
            replaced.push_back(target);
            folder_flushed_after_last_move = false;
        }
    }
    ASSERT_GT(calls, 10u) << "the trace could not be read";
    EXPECT_EQ(replaced, (std::vector<std::string>{"solution.bmp", "out.bmp", "out.html"}));
    EXPECT_TRUE(folder_flushed_after_last_move);
    // Nothing but the program's files and the test's own is left.
    EXPECT_EQ(names_here(), (std::vector<std::string>{"answers.txt", "out.bmp", "out.html", "picture.bmp",
                                                      "printed.txt", "solution.bmp", "trace.txt"}));
}

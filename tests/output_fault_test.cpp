// Whatever stands in the way of the output files: a read-only folder, a
// file-size limit reached in the middle of a sheet, a disk that fills up
// between the two sheets, folders and links at the names, another user's
// files. Each run happens in a child process that carries the fault, so the
// limit or the dropped privileges end with it. Afterwards both earlier
// sheets must be byte for byte as they were, or both be the new ones;
// nothing a planted link points to may change; and no temporary file may
// stay behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <grp.h>

#include "core/run.h"
#include "core/texts.h"
#include "test_support.h"

using fixture::Bytes;
using scripted::Style;

namespace {

namespace fs = std::filesystem;

using Boxes = std::vector<std::pair<Style, std::string>>;

// What a name holds after the run.
enum class Left {
    earlier,   // the earlier run's file, byte for byte
    fresh,     // the file of this run
    planted,   // the link or folder the case put there, unchanged
};

// A link or folder a case puts in the way. A link points into outside/,
// where its victim holds bytes that must not change; a folder holds one
// file that must stay.
struct Planted {
    const char* name;
    bool is_link;
};

struct Case {
    const char* name;
    std::vector<Planted> planted;
    bool as_other_user = false;   // as root, the child runs as nobody, the earlier files staying root's
    bool read_only = false;       // the folder is 0555 while the child runs
    rlim_t size_limit = 0;        // RLIMIT_FSIZE in the child, SIGXFSZ ignored: writes past it fail with EFBIG
    std::vector<std::string> messages;
    Left solution, puzzle, page;
};

constexpr uid_t nobody = 65534;

std::string cannot_write(const char* name)
{
    return texts::cannot_write(name);
}

// Boxes travel from the child as: style byte, 4-byte length, text.
void send_boxes(int fd)
{
    std::string out;
    for (const scripted::Call& call : scripted::calls()) {
        if (call.style == Style::open_file)
            continue;
        const auto length = static_cast<std::uint32_t>(call.text.size());
        out.push_back(static_cast<char>(call.style));
        out.append(reinterpret_cast<const char*>(&length), 4);
        out += call.text;
    }
    for (std::size_t sent = 0; sent < out.size();) {
        const ssize_t n = write(fd, out.data() + sent, out.size() - sent);
        if (n <= 0)
            _exit(3);
        sent += static_cast<std::size_t>(n);
    }
}

Boxes receive_boxes(int fd)
{
    std::string in;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        in.append(buffer, static_cast<std::size_t>(n));
    Boxes boxes;
    for (std::size_t at = 0; at + 5 <= in.size();) {
        std::uint32_t length;
        std::memcpy(&length, in.data() + at + 1, 4);
        boxes.emplace_back(static_cast<Style>(in[at]), in.substr(at + 5, length));
        at += 5 + length;
    }
    return boxes;
}

// An earlier run's files, from another picture, and what the run under test
// writes when nothing goes wrong.
struct Outputs {
    Bytes solution, puzzle, page;
};

Outputs outputs_of(const fixture::Picture& picture)
{
    fixture::ScratchFolder elsewhere;
    fixture::write_file("p.bmp", fixture::mono_bmp(picture));
    scripted::reset();
    scripted::queue_file((elsewhere.path() / "p.bmp").string());
    run();
    scripted::reset();
    return {fixture::read_file("solution.bmp"), fixture::read_file("out.bmp"), fixture::read_file("out.html")};
}

Bytes victim_bytes(const std::string& name)
{
    return Bytes(name.begin(), name.end());
}

class OutputFaultTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // Sheets of about 30 KB: far beyond the 4 KB limit below, and several
        // times the standard streams' buffer, so the failure comes mid-sheet.
        // Its clues are solved by line logic, so a run shows no verdict box.
        picture_ = random_picture(40, 40, 6, 60);
        earlier_ = outputs_of(random_picture(7, 6, 1, 70));
        fresh_ = outputs_of(picture_);
        ASSERT_GT(fresh_.solution.size(), 16 * 1024u);
    }

    // Runs the program in the current folder on picture in a child process
    // with the case's fault in place; returns the boxes it showed.
    Boxes run_with(const Case& c, const std::string& picture)
    {
        int pipe_ends[2];
        if (pipe(pipe_ends) != 0) {
            ADD_FAILURE() << "pipe";
            return {};
        }
        const pid_t child = fork();
        if (child == 0) {
            close(pipe_ends[0]);
            if (c.size_limit != 0) {
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{c.size_limit, c.size_limit};
                if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                    _exit(4);
            }
            // Permission bits do not stop root: the child becomes a user
            // they stop, and whose hard links to root's files the system
            // refuses where it protects hard links.
            if ((c.read_only || c.as_other_user) && geteuid() == 0) {
                if (setgroups(0, nullptr) != 0 || setresgid(nobody, nobody, nobody) != 0 ||
                    setresuid(nobody, nobody, nobody) != 0)
                    _exit(5);
            }
            scripted::reset();
            scripted::queue_file(picture);
            const int status = run();
            send_boxes(pipe_ends[1]);
            _exit(status);
        }
        close(pipe_ends[1]);
        Boxes boxes = receive_boxes(pipe_ends[0]);
        close(pipe_ends[0]);
        int status = 0;
        EXPECT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status)) << "the run was killed by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        return boxes;
    }

    // The earlier run's files and the case's obstacles in the current
    // folder, then the run, then every check. Returns nothing; failures are
    // reported under the case's name.
    void check_case(const Case& c)
    {
        SCOPED_TRACE(c.name);
        scripted::reset();
        const fs::path here = fs::current_path();
        fs::permissions(here, fs::perms(0755));
        for (const auto& entry : fs::directory_iterator(here))
            fs::remove_all(entry.path());
        const std::string picture_path = (here / "picture.bmp").string();
        fixture::write_file(picture_path, fixture::mono_bmp(picture_));
        fixture::write_file("solution.bmp", earlier_.solution);
        fixture::write_file("out.bmp", earlier_.puzzle);
        // The page never changes from run to run: an older page stands in.
        const Bytes earlier_page = {'o', 'l', 'd'};
        fixture::write_file("out.html", earlier_page);
        fs::create_directory("outside");
        for (const Planted& p : c.planted) {
            fs::remove(p.name);
            if (p.is_link) {
                fixture::write_file(fs::path("outside") / p.name, victim_bytes(p.name));
                fs::create_symlink(fs::path("outside") / p.name, p.name);
            } else {
                fs::create_directory(p.name);
                fixture::write_file(fs::path(p.name) / "keep.txt", victim_bytes(p.name));
            }
        }
        if (c.as_other_user)
            fs::permissions(here, fs::perms(0777));
        if (c.read_only)
            fs::permissions(here, fs::perms(0555));

        Boxes expected;
        for (const std::string& message : c.messages)
            expected.emplace_back(Style::ok, message);
        EXPECT_EQ(run_with(c, picture_path), expected);
        fs::permissions(here, fs::perms(0755));

        const struct {
            const char* name;
            Left left;
            const Bytes& earlier;
            const Bytes& fresh;
        } targets[] = {
            {"solution.bmp", c.solution, earlier_.solution, fresh_.solution},
            {"out.bmp", c.puzzle, earlier_.puzzle, fresh_.puzzle},
            {"out.html", c.page, earlier_page, fresh_.page},
        };
        for (const auto& target : targets) {
            SCOPED_TRACE(target.name);
            if (target.left == Left::planted)
                continue;
            ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(target.name)));
            EXPECT_EQ(fixture::read_file(target.name), target.left == Left::fresh ? target.fresh : target.earlier);
        }
        std::vector<std::string> expected_names = {"out.bmp", "out.html", "outside", "picture.bmp", "solution.bmp"};
        for (const Planted& p : c.planted) {
            SCOPED_TRACE(p.name);
            // What a link pointed to never changes, whether the link was
            // replaced or stays.
            if (p.is_link) {
                EXPECT_EQ(fixture::read_file(fs::path("outside") / p.name), victim_bytes(p.name));
            }
            const auto replaced = std::find_if(std::begin(targets), std::end(targets), [&](const auto& target) {
                return p.name == std::string_view(target.name) && target.left != Left::planted;
            });
            if (replaced != std::end(targets))
                continue;
            expected_names.push_back(p.name);
            if (p.is_link) {
                ASSERT_TRUE(fs::is_symlink(p.name));
                EXPECT_EQ(fs::read_symlink(p.name), fs::path("outside") / p.name);
            } else {
                ASSERT_TRUE(fs::is_directory(fs::symlink_status(p.name)));
                EXPECT_EQ(fixture::read_file(fs::path(p.name) / "keep.txt"), victim_bytes(p.name));
            }
        }
        // Nothing else: no temporary file, no second name of an earlier one.
        std::sort(expected_names.begin(), expected_names.end());
        expected_names.erase(std::unique(expected_names.begin(), expected_names.end()), expected_names.end());
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(here))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, expected_names);
    }

    fixture::Picture picture_;
    Outputs earlier_, fresh_;
};

} // namespace

TEST_F(OutputFaultTest, AFailedWriteNamesTheFileAndLosesNothing)
{
    const std::string success(texts::success);
    const Case cases[] = {
        {"read-only folder", {}, false, true, 0, {cannot_write("solution.bmp"), cannot_write("out.html")},
         Left::earlier, Left::earlier, Left::earlier},
        {"file size limit inside the first sheet", {}, false, false, 4096, {cannot_write("solution.bmp")},
         Left::earlier, Left::earlier, Left::fresh},
        {"file size limit below the page's 104 bytes", {}, false, false, 64,
         {cannot_write("solution.bmp"), cannot_write("out.html")}, Left::earlier, Left::earlier, Left::earlier},
        {"links planted at the fixed temporary names of old",
         {{"solution.bmp.tmp", true}, {"out.bmp.tmp", true}, {"out.html.tmp", true}}, false, false, 0, {success},
         Left::fresh, Left::fresh, Left::fresh},
        {"solution.bmp a link: the link is replaced", {{"solution.bmp", true}}, false, false, 0, {success},
         Left::fresh, Left::fresh, Left::fresh},
        {"solution.bmp a link, out.bmp a folder: the link is put back",
         {{"solution.bmp", true}, {"out.bmp", false}}, false, false, 0, {cannot_write("out.bmp")}, Left::planted,
         Left::planted, Left::fresh},
        {"out.bmp a folder", {{"out.bmp", false}}, false, false, 0, {cannot_write("out.bmp")}, Left::earlier,
         Left::planted, Left::fresh},
        {"solution.bmp a folder", {{"solution.bmp", false}}, false, false, 0, {cannot_write("solution.bmp")},
         Left::planted, Left::earlier, Left::fresh},
        {"out.html a folder", {{"out.html", false}}, false, false, 0, {success, cannot_write("out.html")},
         Left::fresh, Left::fresh, Left::planted},
        // Where the system refuses hard links to another user's files, the
        // earlier sheet is moved aside instead: both ways must hold.
        {"another user's sheets", {}, true, false, 0, {success}, Left::fresh, Left::fresh, Left::fresh},
        {"another user's sheets, out.bmp a folder", {{"out.bmp", false}}, true, false, 0,
         {cannot_write("out.bmp")}, Left::earlier, Left::planted, Left::fresh},
    };
    for (const Case& c : cases)
        check_case(c);
}

TEST_F(OutputFaultTest, ADiskThatFillsUpAfterTheFirstSheetKeepsBothEarlierSheets)
{
    // A disk of its own, as large as the earlier files, the picture and one
    // new sheet, with half a sheet to spare: the first sheet fits, the
    // second does not. Once both new files are gone again, the page fits.
    const auto page_size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const auto pages = [&](std::size_t bytes) { return (bytes + page_size - 1) / page_size; };
    const std::size_t sheet_pages = pages(fresh_.solution.size());
    const std::size_t size = page_size * (pages(earlier_.solution.size()) + pages(earlier_.puzzle.size()) +
                                          pages(3) + pages(fixture::mono_bmp(picture_).size()) + sheet_pages +
                                          sheet_pages / 2);
    const fs::path disk = folder_.path() / "disk";
    fs::create_directory(disk);
    const std::string options = "size=" + std::to_string(size) + ",mode=0755";
    if (mount("carrelune-test", disk.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        const std::string reason = std::string("cannot mount a small tmpfs to fill up (") + std::strerror(errno) +
                                   "; it needs root with CAP_SYS_ADMIN)";
        if (std::getenv("CI"))
            FAIL() << reason << "; CI must run this";
        GTEST_SKIP() << reason;
    }
    fs::current_path(disk);
    const Case c = {"disk full after the first sheet", {}, false, false, 0, {cannot_write("out.bmp")},
                    Left::earlier, Left::earlier, Left::fresh};
    check_case(c);
    fs::current_path(folder_.path());
    EXPECT_EQ(umount2(disk.c_str(), MNT_DETACH), 0);
}

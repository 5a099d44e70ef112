// Failing disks and folders around the output files: a read-only folder, a
// file-size limit reached in the middle of a sheet, a disk that reports it is
// full. Each run happens in a child process that carries the fault, so the
// limit or the dropped privileges end with it. The earlier run's files must
// come out byte for byte as they were, and no temporary file may stay.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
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

using Boxes = std::vector<std::pair<Style, std::string>>;

enum class Fault {
    read_only_folder,   // as root the child becomes an unprivileged user, whom permission bits stop
    file_size_limit,    // RLIMIT_FSIZE with SIGXFSZ ignored: writes past the limit fail with EFBIG
    solution_disk_full, // solution.bmp's temporary name leads to /dev/full: writes fail with ENOSPC
    puzzle_disk_full,   // the same for out.bmp's
};

struct Case {
    const char* name;
    Fault fault;
    rlim_t size_limit;
    std::vector<std::string> messages;
    bool solution_replaced, puzzle_replaced, page_replaced;
};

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

class OutputFaultTest : public ProgramTest {
protected:
    // Runs the program on picture in a child process with the fault in
    // place; returns the boxes it showed.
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
            if (c.fault == Fault::file_size_limit) {
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{c.size_limit, c.size_limit};
                if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                    _exit(4);
            }
            if (c.fault == Fault::read_only_folder && geteuid() == 0) {
                const uid_t nobody = 65534;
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

    std::vector<std::string> leftovers() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
            if (entry.path().extension() == ".tmp")
                names.push_back(entry.path().filename().string());
        return names;
    }
};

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

} // namespace

TEST_F(OutputFaultTest, AFailedWriteNamesTheFileAndLosesNothing)
{
    // Sheets of about 30 KB: far beyond the 4 KB limit below, and several
    // times the standard streams' buffer, so the failure comes mid-sheet.
    const fixture::Picture picture = random_picture(40, 40, 3, 60);
    const Outputs earlier = outputs_of(random_picture(7, 6, 1, 70));
    const Outputs fresh = outputs_of(picture);
    ASSERT_GT(fresh.solution.size(), 16 * 1024u);

    const Case cases[] = {
        {"read-only folder", Fault::read_only_folder, 0, {cannot_write("solution.bmp"), cannot_write("out.html")},
         false, false, false},
        {"file size limit inside solution.bmp", Fault::file_size_limit, 4096, {cannot_write("solution.bmp")}, false,
         false, true},
        {"file size limit below the page's 104 bytes", Fault::file_size_limit, 64,
         {cannot_write("solution.bmp"), cannot_write("out.html")}, false, false, false},
        {"disk full while writing solution.bmp", Fault::solution_disk_full, 0, {cannot_write("solution.bmp")}, false,
         false, true},
        {"disk full while writing out.bmp", Fault::puzzle_disk_full, 0, {cannot_write("out.bmp")}, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const std::string picture_path = picture_file(fixture::mono_bmp(picture));
        fixture::write_file("solution.bmp", earlier.solution);
        fixture::write_file("out.bmp", earlier.puzzle);
        // The page never changes from run to run: an older page stands in.
        const Bytes earlier_page = {'o', 'l', 'd'};
        fixture::write_file("out.html", earlier_page);
        if (c.fault == Fault::solution_disk_full)
            std::filesystem::create_symlink("/dev/full", "solution.bmp.tmp");
        if (c.fault == Fault::puzzle_disk_full)
            std::filesystem::create_symlink("/dev/full", "out.bmp.tmp");
        if (c.fault == Fault::read_only_folder) {
            std::filesystem::permissions(picture_path, std::filesystem::perms(0644));
            std::filesystem::permissions(folder_.path(), std::filesystem::perms(0555));
        }

        Boxes expected;
        for (const std::string& message : c.messages)
            expected.emplace_back(Style::ok, message);
        EXPECT_EQ(run_with(c, picture_path), expected);

        std::filesystem::permissions(folder_.path(), std::filesystem::perms(0755));
        EXPECT_EQ(fixture::read_file("solution.bmp"), c.solution_replaced ? fresh.solution : earlier.solution);
        EXPECT_EQ(fixture::read_file("out.bmp"), c.puzzle_replaced ? fresh.puzzle : earlier.puzzle);
        EXPECT_EQ(fixture::read_file("out.html"), c.page_replaced ? fresh.page : earlier_page);
        EXPECT_EQ(leftovers(), std::vector<std::string>{});
    }
}

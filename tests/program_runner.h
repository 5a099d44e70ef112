// Runs the real program in a shell, as a user would, and keeps what it
// printed on each stream, its exit status and the files it left.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "bmp_fixture.h"

struct Outcome {
    int status;
    std::string out, err;
};

inline std::string quoted(const std::string& text)
{
    std::string result = "'";
    for (char c : text)
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

inline std::string text_of(const std::filesystem::path& path)
{
    const fixture::Bytes bytes = fixture::read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

// Stands for standard input as a desktop menu leaves it: /dev/null, which
// holds no answers.
inline const std::string no_terminal = "< /dev/null";

// Runs program with arguments in folder, input on standard input and the
// environment changed by env (e.g. "-u DISPLAY DISPLAY=:1"); its outputs
// are kept beside folder, not in it. An input that starts with '<' is the
// shell's redirection of standard input instead ("< /dev/null", "<&-").
inline Outcome run_program(const std::filesystem::path& program, const std::filesystem::path& folder,
                    const std::vector<std::string>& arguments, const std::string& input,
                    const std::string& env = "-u DISPLAY -u WAYLAND_DISPLAY")
{
    const std::filesystem::path scratch = folder.parent_path() / (folder.filename().string() + "-streams");
    std::filesystem::create_directories(scratch);
    std::ofstream(scratch / "in") << input;
    std::string command = "cd " + quoted(folder.string()) + " && env " + env + " " + quoted(program.string());
    // Appended a piece at a time: GCC 12 at -O3 warns falsely (-Wrestrict)
    // on command += " " + quoted(argument).
    for (const std::string& argument : arguments) {
        command += ' ';
        command += quoted(argument);
    }
    command += input.rfind('<', 0) == 0 ? " " + input : " < " + quoted((scratch / "in").string());
    command += " > " + quoted((scratch / "out").string()) + " 2> " + quoted((scratch / "err").string());
    const int status = std::system(command.c_str());
    Outcome outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1, text_of(scratch / "out"), text_of(scratch / "err")};
    std::filesystem::remove_all(scratch);
    return outcome;
}

inline std::set<std::string> names_in(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}


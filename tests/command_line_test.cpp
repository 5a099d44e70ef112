// The command line through the real program: what it prints, on which
// stream, its exit status and the files it leaves; and how the Linux
// program finds its GTK module and says why it does without.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <list>
#include <map>
#include <set>

#include "core/run.h"
#include "core/texts.h"
#include "platform/command_line.h"
#include "platform/console.h"
#include "program_runner.h"
#include "test_support.h"

namespace {

const std::string prompt = "Fichiers Image (*.bmp;*.png) : ";
// The end of the line that says there is no terminal to ask in.
const std::string nobody_asked = console::to_utf8(console::no_terminal_either) + "\n";
const std::string box = "[Quenholt's Carrelune] ";

// One command line as both entry points get it: narrow, and wide as the
// Windows one reads it.
struct Arguments {
    explicit Arguments(const std::vector<std::string>& arguments)
    {
        for (const std::string& argument : arguments) {
            narrow.push_back(argument.c_str());
            wide_texts.emplace_back(argument.begin(), argument.end());
        }
        for (const std::wstring& argument : wide_texts)
            wide.push_back(argument.c_str());
    }
    std::vector<const char*> narrow;
    std::list<std::wstring> wide_texts;
    std::vector<const wchar_t*> wide;
};

class CommandLineTest : public ProgramTest {};

} // namespace

// What each system's entry point makes of one command line, narrow and wide.
TEST(CommandLine, EachSystemReadsItsOwnOptions)
{
    using command_line::Request;
    using command_line::System;
    struct Case {
        std::vector<std::string> arguments;
        Request posix, windows;
    };
    const Case cases[] = {
        {{}, Request::dialog, Request::dialog},
        {{"chat.bmp"}, Request::picture, Request::picture},
        {{"--help"}, Request::help, Request::help},
        {{"/?"}, Request::picture, Request::help},
        {{"/chat.bmp"}, Request::picture, Request::picture},
        {{"/??"}, Request::picture, Request::picture},
        {{"--version"}, Request::version, Request::usage},
        {{"-?"}, Request::usage, Request::usage},
        {{"/?", "chat.bmp"}, Request::usage, Request::usage},
        {{"chat.bmp", "--help"}, Request::usage, Request::usage},
        {{""}, Request::picture, Request::picture},
        {{"--check", "chat.bmp"}, Request::check, Request::check},
        {{"--export", "xml", "chat.bmp"}, Request::export_puzzle, Request::export_puzzle},
        {{"--check", "--version", "chat.bmp"}, Request::usage, Request::usage},
        {{"--export", "--help", "chat.bmp"}, Request::usage, Request::usage},
    };
    for (const Case& c : cases) {
        const Arguments arguments(c.arguments);
        const auto& narrow = arguments.narrow;
        const auto& wide = arguments.wide;
        const int count = static_cast<int>(c.arguments.size());
        const std::string line = testing::PrintToString(c.arguments);
        EXPECT_EQ(command_line::read(narrow.data(), count, System::posix), c.posix) << line;
        EXPECT_EQ(command_line::read(narrow.data(), count, System::windows), c.windows) << line;
        EXPECT_EQ(command_line::read(wide.data(), count, System::windows), c.windows) << line;
    }
}

// The details of the makers' modes, and what is named of a wrong command
// line, the same for both systems' entry points.
TEST(CommandLine, ModesAndMistakes)
{
    using command_line::Format;
    using command_line::Mistake;
    using command_line::Request;
    struct Case {
        std::vector<std::string> arguments;
        Request request;
        Mistake mistake;
        std::string culprit;
        bool invert, json;
        Format format;
        std::vector<int> pictures;
    };
    const Case cases[] = {
        {{"--check", "a.bmp", "b c.bmp"}, Request::check, Mistake::none, "", false, false, Format::non, {1, 2}},
        {{"a.bmp", "--json", "--check", "--invert", "b.bmp"}, Request::check, Mistake::none, "", true, true,
         Format::non, {0, 4}},
        {{"--export", "pattern", "--invert", "a.bmp"}, Request::export_puzzle, Mistake::none, "", true, false,
         Format::pattern, {3}},
        {{"--invert", "--export", "non", "./-a.bmp"}, Request::export_puzzle, Mistake::none, "", true, false,
         Format::non, {3}},
        {{"--check", "--bogus", "a.bmp"}, Request::usage, Mistake::unknown_option, "--bogus", false, false,
         Format::non, {}},
        {{"--export", "svg", "a.bmp"}, Request::usage, Mistake::unknown_format, "svg", false, false, Format::non, {}},
        {{"a.bmp", "--export"}, Request::usage, Mistake::no_format, "", false, false, Format::non, {}},
        {{"--check"}, Request::usage, Mistake::no_picture, "", false, false, Format::non, {}},
        {{"--export", "xml"}, Request::usage, Mistake::no_picture, "", false, false, Format::xml, {}},
        {{"--export", "xml", "a.bmp", "b.bmp"}, Request::usage, Mistake::one_picture_only, "", false, false,
         Format::xml, {}},
        {{"--check", "--export", "xml", "a.bmp"}, Request::usage, Mistake::two_modes, "", false, false, Format::non,
         {}},
        {{"--json", "a.bmp"}, Request::usage, Mistake::option_without_mode, "--json", false, true, Format::non, {}},
        {{"--invert", "a.bmp"}, Request::usage, Mistake::option_without_mode, "--invert", true, false, Format::non,
         {}},
        {{"--export", "xml", "--json", "a.bmp"}, Request::usage, Mistake::option_without_mode, "--json", false, true,
         Format::xml, {}},
    };
    for (const Case& c : cases) {
        const Arguments arguments(c.arguments);
        const auto& narrow = arguments.narrow;
        const auto& wide = arguments.wide;
        const int count = static_cast<int>(c.arguments.size());
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const auto posix = command_line::parse(narrow.data(), count, command_line::System::posix);
        const auto windows = command_line::parse(wide.data(), count, command_line::System::windows);
        EXPECT_EQ(posix.request, c.request);
        EXPECT_EQ(posix.mistake, c.mistake);
        EXPECT_EQ(posix.culprit, c.culprit);
        EXPECT_EQ(windows.culprit, std::wstring(c.culprit.begin(), c.culprit.end()));
        if (c.request != Request::usage) {
            EXPECT_EQ(posix.pictures, c.pictures);
            EXPECT_EQ(posix.invert, c.invert);
            EXPECT_EQ(posix.json, c.json);
            EXPECT_EQ(posix.format, c.format);
        }
        EXPECT_EQ(windows.request, posix.request);
        EXPECT_EQ(windows.mistake, posix.mistake);
        EXPECT_EQ(windows.pictures, posix.pictures);
        EXPECT_EQ(windows.format, posix.format);
    }
}

TEST_F(CommandLineTest, ArgumentCases)
{
    const fixture::Picture picture = {"XXX.", "X.XX", "XX.X"};   // mostly filled: no question
    const std::string usage = console::to_utf8(texts::usage);
    const std::string success = box + console::to_utf8(texts::success) + "\n";
    const std::set<std::string> all_three = {"out.bmp", "out.html", "solution.bmp"};
    // Why there are no windows, without a display.
#ifdef CARRELUNE_GTK_MODULE
    const std::string no_windows = "carrelune : pas d'affichage (ni DISPLAY ni WAYLAND_DISPLAY) ; ";
#else
    const std::string no_windows = console::to_utf8("carrelune : pas de fen\xEAtres (programme construit sans GTK) ; ");
#endif
    struct Case {
        const char* name;
        std::vector<std::string> arguments;   // "@" stands for the picture's path
        std::string input;                    // "@" likewise
        int status;
        std::string out, err;
        std::set<std::string> written;
    };
    const Case cases[] = {
        {"none: the prompt", {}, "@\n\n", 0, prompt + success, "", all_three},
        {"none, cancelled", {}, "\n", 0, prompt + box + "Bye ! :)\n", "", {}},
        {"a picture in another folder", {"@"}, "\n", 0, success, "", all_three},
        {"a relative picture", {"../pictures/p.bmp"}, "\n", 0, success, "", all_three},
        {"a picture named like an option", {"./-p.bmp"}, "\n", 0, success, "", all_three},
        {"a missing file", {"nowhere.bmp"}, "\n", 0, box + "Impossible d'ouvrir ce fichier.\n", "", {"out.html"}},
        {"two arguments", {"@", "@"}, "", 2, "", usage, {}},
        {"--help", {"--help"}, "", 0, usage, "", {}},
        {"--version", {"--version"}, "", 0, "carrelune " CARRELUNE_EXPECTED_VERSION "\n", "", {}},
        {"--help and more", {"--help", "@"}, "", 2, "", usage, {}},
        {"an unknown option", {"--verbose"}, "", 2, "", "Option inconnue : --verbose\n" + usage, {}},
        {"a short option", {"-h"}, "", 2, "", "Option inconnue : -h\n" + usage, {}},
        {"a lone dash", {"-"}, "", 2, "", "Option inconnue : -\n" + usage, {}},
        {"a file named /?", {"/?"}, "\n", 0, box + "Impossible d'ouvrir ce fichier.\n", "", {"out.html"}},
        // Started from a menu, where nobody can answer: nothing is read or
        // written, and standard error says why.
        {"no terminal", {}, no_terminal, 1, "", no_windows + nobody_asked, {}},
        {"no terminal, a picture", {"@"}, no_terminal, 1, "", no_windows + nobody_asked, {}},
        {"no terminal, --version", {"--version"}, no_terminal, 0, "carrelune " CARRELUNE_EXPECTED_VERSION "\n", "", {}},
    };

    // The sheets the dialog gives for the same picture.
    const std::filesystem::path pictures = folder_.path() / "pictures";
    std::filesystem::create_directory(pictures);
    const std::string path = (pictures / "p.bmp").string();
    fixture::write_file(path, fixture::mono_bmp(picture));
    fixture::write_file(pictures / "-p.bmp", fixture::mono_bmp(picture));
    std::map<std::string, fixture::Bytes> expected;
    {
        scripted::queue_file(path);
        run();
        for (const std::string& name : all_three)
            expected[name] = fixture::read_file(name);
    }

    auto substitute = [&](std::string text) {
        for (std::size_t at; (at = text.find('@')) != std::string::npos;)
            text.replace(at, 1, path);
        return text;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path run_folder = folder_.path() / "run";
        std::filesystem::remove_all(run_folder);
        std::filesystem::create_directory(run_folder);
        if (c.arguments == std::vector<std::string>{"./-p.bmp"})
            std::filesystem::copy_file(pictures / "-p.bmp", run_folder / "-p.bmp");
        std::vector<std::string> arguments;
        for (const std::string& argument : c.arguments)
            arguments.push_back(substitute(argument));
        const Outcome outcome = run_program(CARRELUNE_EXE, run_folder, arguments, substitute(c.input));
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.out, c.out);
        EXPECT_EQ(outcome.err, c.err);
        std::set<std::string> written = names_in(run_folder);
        written.erase("-p.bmp");
        EXPECT_EQ(written, c.written);
        // Beside the picture nothing is written: on Linux the files land in
        // the current folder, as after the dialog.
        EXPECT_EQ(names_in(pictures), (std::set<std::string>{"p.bmp", "-p.bmp"}));
        for (const std::string& name : c.written)
            EXPECT_EQ(fixture::read_file(run_folder / name), expected[name]) << name;
    }
    EXPECT_EQ(usage.rfind("Usage : carrelune [IMAGE]\n", 0), 0u);
}

#ifdef CARRELUNE_GTK_MODULE

// Without a usable display or module the program still works, in the
// terminal, and says on standard error why it shows no windows: started
// from a desktop menu it would otherwise seem to do nothing.
TEST_F(CommandLineTest, SaysWhyGtkIsNotUsed)
{
    const std::string picture = picture_file(fixture::mono_bmp({"XX", "X."}));
    // Laid out as in a build folder, as installed, and alone.
    const std::filesystem::path build = folder_.path() / "build", installed = folder_.path() / "usr";
    const std::filesystem::path alone = folder_.path() / "alone";
    for (const auto& [program, module] :
         {std::pair{build / "carrelune", build / "carrelune-gtk.so"},
          std::pair{installed / "bin" / "carrelune", installed / "lib" / "carrelune" / "carrelune-gtk.so"},
          std::pair{alone / "bin" / "carrelune", std::filesystem::path()}}) {
        std::filesystem::create_directories(program.parent_path());
        std::filesystem::copy_file(CARRELUNE_EXE, program);
        if (!module.empty()) {
            std::filesystem::create_directories(module.parent_path());
            std::filesystem::copy_file(CARRELUNE_GTK_MODULE, module);
        }
    }
    // A display that no X server serves: the module loads but GTK cannot
    // start.
    const std::string no_server = "-u WAYLAND_DISPLAY DISPLAY=:4093";
    const std::string cannot_open = "GTK ne peut pas ouvrir l'affichage (DISPLAY=:4093)";
    const std::string not_found = "module carrelune-gtk.so introuvable";
    const std::string no_display = "carrelune : pas d'affichage (ni DISPLAY ni WAYLAND_DISPLAY) ; ";
    const std::string gtk_failed = console::to_utf8("carrelune : fen\xEAtres GTK indisponibles : ");
    const std::string relay = " ; le terminal prend le relais.\n";
    struct Case {
        std::filesystem::path program;
        std::string env;
        std::string input;    // empty: the picture typed; else how standard input is redirected
        std::string reason;   // empty: nothing on standard error
        std::string ending;   // of the line on standard error
    };
    const Case cases[] = {
        {build / "carrelune", no_server, "", cannot_open, relay},
        {installed / "bin" / "carrelune", no_server, "", cannot_open, relay},
        {alone / "bin" / "carrelune", no_server, "", not_found, relay},
        {alone / "bin" / "carrelune", "-u DISPLAY WAYLAND_DISPLAY=carrelune-none", "", not_found, relay},
        {alone / "bin" / "carrelune", "-u DISPLAY -u WAYLAND_DISPLAY", "", "", ""},
        {alone / "bin" / "carrelune", "-u WAYLAND_DISPLAY DISPLAY=", "", "", ""},
        // Nobody to ask either: the program ends at once with status 1.
        {build / "carrelune", no_server, no_terminal, cannot_open, " ; " + nobody_asked},
        {alone / "bin" / "carrelune", no_server, no_terminal, not_found, " ; " + nobody_asked},
        // Closed, not even /dev/null: GTK's first file must not be taken
        // for standard input.
        {installed / "bin" / "carrelune", no_server, "<&-", cannot_open, " ; " + nobody_asked},
        {alone / "bin" / "carrelune", "-u DISPLAY -u WAYLAND_DISPLAY", no_terminal, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program.string() + " " + c.env + " " + c.input);
        const std::filesystem::path run_folder = folder_.path() / "run";
        std::filesystem::remove_all(run_folder);
        std::filesystem::create_directory(run_folder);
        const bool asked = c.input.empty();
        const Outcome outcome = run_program(c.program, run_folder, {}, asked ? picture + "\n\n" : c.input, c.env);
        EXPECT_EQ(outcome.status, asked ? 0 : 1);
        EXPECT_EQ(outcome.out, asked ? prompt + box + console::to_utf8(texts::success) + "\n" : "");
        EXPECT_EQ(names_in(run_folder).size(), asked ? 3u : 0u);
        if (!asked && c.reason.empty()) {
            EXPECT_EQ(outcome.err, no_display + nobody_asked);
        } else if (c.reason.empty()) {
            EXPECT_EQ(outcome.err, "");
        } else {
            // One line, naming the reason and what comes of it.
            EXPECT_EQ(outcome.err.rfind(gtk_failed, 0), 0u) << outcome.err;
            EXPECT_NE(outcome.err.find(c.reason), std::string::npos) << outcome.err;
            EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << outcome.err;
            EXPECT_TRUE(outcome.err.ends_with(c.ending)) << outcome.err;
        }
    }
}

#endif

/*
 * Implements the platform's dialog and message boxes without showing anything: each call is
 * logged, then answered from queues the test filled beforehand. The queues, default answer, log
 * and hook are globals shared by both namespaces, so they carry over between tests until reset.
 */
#include "scripted_platform.h"

#include <deque>

#include "platform/platform.h"

namespace scripted {

namespace {

std::deque<std::optional<std::filesystem::path>> files;
std::deque<bool> answers;
bool default_answer = false;
std::vector<Call> recorded;
std::function<void(const Call&)> box_hook;

void record_box(Style style, std::string_view caption, std::string_view text)
{
    recorded.push_back({style, std::string(caption), std::string(text)});
    // The hook gets a reference into the log, valid only until another call is recorded or the log
    // is cleared.
    if (box_hook)
        box_hook(recorded.back());
}

} // namespace

void reset()
{
    files.clear();
    answers.clear();
    default_answer = false;
    recorded.clear();
    box_hook = nullptr;
}

void queue_file(std::optional<std::filesystem::path> path)
{
    files.push_back(std::move(path));
}

void queue_answer(bool yes)
{
    answers.push_back(yes);
}

void set_default_answer(bool yes)
{
    default_answer = yes;
}

const std::vector<Call>& calls()
{
    // A live view, not a snapshot: later calls show up in it and reset empties it.
    return recorded;
}

void set_box_hook(std::function<void(const Call&)> hook)
{
    box_hook = std::move(hook);
}

} // namespace scripted

namespace platform {

std::optional<std::filesystem::path> open_file_dialog(std::string_view description, std::string_view pattern)
{
    using namespace scripted;
    recorded.push_back({Style::open_file, std::string(description), std::string(pattern)});
    if (files.empty())
        return std::nullopt;
    // A queued nullopt is used up too, so a cancel can precede a path.
    std::optional<std::filesystem::path> path = std::move(files.front());
    files.pop_front();
    return path;
}

void message_ok(std::string_view caption, std::string_view text)
{
    scripted::record_box(scripted::Style::ok, caption, text);
}

bool message_yes_no(std::string_view caption, std::string_view text)
{
    using namespace scripted;
    // Runs before the answer is taken: a hook can still queue this box's answer, and if it throws,
    // the queued answer stays for the next question.
    record_box(Style::yes_no, caption, text);
    if (answers.empty())
        return default_answer;
    const bool yes = answers.front();
    answers.pop_front();
    return yes;
}

} // namespace platform

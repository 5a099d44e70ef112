// A platform for tests: the dialog and the questions answer what a test has
// queued, and every call is recorded in order.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace scripted {

enum class Style { open_file, ok, yes_no };

struct Call {
    Style style;
    std::string caption;   // for the dialog: the file type's description
    std::string text;      // for the dialog: the file type's pattern
    bool operator==(const Call&) const = default;
};

// Forgets queued results and recorded calls; unqueued questions answer No.
void reset();
// The next dialog returns path (nothing: the user cancelled).
void queue_file(std::optional<std::filesystem::path> path);
// The next Yes/No box returns yes.
void queue_answer(bool yes);
// What a Yes/No box answers when nothing is queued.
void set_default_answer(bool yes);
const std::vector<Call>& calls();
// Called with every message box as it is shown, after it is recorded: lets a
// test look at the files at that moment, or throw from inside a box.
void set_box_hook(std::function<void(const Call&)> hook);

} // namespace scripted

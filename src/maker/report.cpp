// The report of --check on one picture: the check and the givens as the run
// works them out, in JSON for scripts and in French for a reader. A field
// of the report is added in three places: Report, json_line and paragraph.
#include "maker/report.h"

#include <cassert>
#include <cstdio>

#include "core/run.h"
#include "core/texts.h"
#include "platform/utf8.h"
#include "solve/board.h"
#include "solve/givens.h"

namespace maker {

namespace {

const char* verdict_name(solve::Verdict verdict)
{
    switch (verdict) {
    case solve::Verdict::logic: return "logic";
    case solve::Verdict::guessing: return "guessing";
    case solve::Verdict::several: return "several";
    case solve::Verdict::undecided: return "undecided";
    case solve::Verdict::no_solution: break;
    }
    // A picture always solves its own clues.
    assert(false);
    return "undecided";
}

} // namespace

Report check_record(const Nonogram& nonogram)
{
    Report report;
    report.width = nonogram.width;
    report.height = nonogram.height;
    // The grading procedure is line logic to its fixed point in an order of
    // its own. Line logic reaches the same fixed point in any order, so
    // where the grading solves the puzzle the check's verdict is logic, and
    // the grade costs nothing beside it.
    report.difficulty = solve::rate_puzzle(nonogram);
    if (report.difficulty.solved) {
        report.verdict = solve::Verdict::logic;
        return report;
    }
    solve::LineState fixed_point;
    const solve::CheckResult result = solve::check_puzzle(nonogram, solve::default_step_bound, &fixed_point);
    // Line logic left a cell open in the grading, so it does in the check.
    assert(result.verdict != solve::Verdict::logic);
    report.verdict = result.verdict;
    if (const std::optional<std::string> text = verdict_text(result)) {
        report.verdict_text = *text;
        report.row = result.row + 1;
        report.column = result.column + 1;
        solve::Givens givens = solve::find_givens(nonogram, fixed_point);
        report.givens = std::move(givens.cells);
        report.irreducible = givens.irreducible;
        // Line logic left a cell open, so at least one given is needed.
        assert(!report.givens.empty());
    }
    return report;
}

std::string json_string(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (c == '\n') {
            out.append("\\n");
        } else if (c == '\t') {
            out.append("\\t");
        } else if (c == '\r') {
            out.append("\\r");
        } else if (byte < 0x20 || byte == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            out.append(escape);
        } else {
            out.push_back(c);
        }
    }
    return out.append("\"");
}

std::string json_line(std::string_view name, const Report& report)
{
    std::string line = "{\"file\": " + json_string(utf8::valid(name));
    if (!report.refusal.empty())
        return line.append(", \"error\": ").append(json_string(platform::utf8_from_1252(report.refusal))).append("}\n");
    line.append(", \"width\": ").append(std::to_string(report.width));
    line.append(", \"height\": ").append(std::to_string(report.height));
    line.append(", \"verdict\": \"").append(verdict_name(report.verdict)).append("\"");
    if (report.verdict != solve::Verdict::logic) {
        line.append(", \"row\": ").append(std::to_string(report.row));
        line.append(", \"column\": ").append(std::to_string(report.column));
    }
    line.append(", \"givens\": [");
    for (std::size_t i = 0; i < report.givens.size(); ++i) {
        const std::int32_t cell = report.givens[i];
        line.append(i == 0 ? "[" : ", [")
            .append(std::to_string(cell / report.width + 1))
            .append(", ")
            .append(std::to_string(cell % report.width + 1))
            .append("]");
    }
    line.append("], \"irreducible\": ").append(report.irreducible ? "true" : "false");
    if (report.verdict == solve::Verdict::logic) {
        const std::int32_t tenths = solve::score_tenths(report.difficulty);
        line.append(", \"difficulty\": {\"level\": \"")
            .append(solve::level_name(solve::level_of(report.difficulty)))
            .append("\", \"score\": ")
            .append(std::to_string(tenths / 10))
            .append(".")
            .append(std::to_string(tenths % 10))
            .append("}");
    }
    return line.append("}\n");
}

std::string paragraph(std::string_view name, const Report& report)
{
    std::string text = utf8::valid(name);
    if (!report.refusal.empty())
        return text.append("\n  ").append(platform::utf8_from_1252(report.refusal)).append("\n");
    text.append(" : ").append(texts::picture_size(report.width, report.height)).append("\n  ");
    if (report.verdict == solve::Verdict::logic)
        return text
            .append(platform::utf8_from_1252(texts::logic_suffices_at_level(
                solve::level_name(solve::level_of(report.difficulty)), solve::score_tenths(report.difficulty))))
            .append("\n");
    text.append(platform::utf8_from_1252(report.verdict_text)).append("\n  ");
    return text.append(platform::utf8_from_1252(texts::givens_suffice(report.givens.size(), report.irreducible)))
        .append("\n");
}

} // namespace maker

#include "core/accounting.h"

#include <algorithm>

namespace tessaphon_host {

ledger_entry& accounting::open(std::string label, bool may_keep)
{
    entries_.push_back({std::move(label), 0, 0, may_keep});
    return entries_.back();
}

void accounting::problem(std::string text)
{
    if (std::find(problems_.begin(), problems_.end(), text) == problems_.end())
        problems_.push_back(std::move(text));
}

reference_report accounting::report(std::int64_t keepers) const
{
    reference_report out;
    out.problems = problems_;
    for (const ledger_entry& e : entries_) {
        if (e.handed == 0 && e.returned == 0)
            continue; // never crossed
        reference_line line;
        line.object = e.label;
        line.outstanding = e.handed - e.returned;
        if (line.outstanding < 0)
            line.status = reference_line::verdict::over_released;
        else if (line.outstanding == 0)
            line.status = reference_line::verdict::balanced;
        else if (line.outstanding <= keepers && e.may_keep)
            line.status = reference_line::verdict::kept;
        else
            line.status = reference_line::verdict::leaked;
        out.lines.push_back(std::move(line));
    }
    return out;
}

bool reference_report::clean() const
{
    if (!problems.empty())
        return false;
    for (const reference_line& l : lines)
        if (l.status == reference_line::verdict::leaked || l.status == reference_line::verdict::over_released)
            return false;
    return true;
}

std::string reference_report::text() const
{
    std::string out = "references:\n";
    for (const reference_line& l : lines) {
        const char* verdict = "balanced";
        switch (l.status) {
        case reference_line::verdict::balanced:
            verdict = "balanced";
            break;
        case reference_line::verdict::kept:
            verdict = "kept";
            break;
        case reference_line::verdict::leaked:
            verdict = "LEAKED";
            break;
        case reference_line::verdict::over_released:
            verdict = "OVER-RELEASED";
            break;
        }
        out += "  " + l.object + ": " + verdict;
        if (l.status == reference_line::verdict::leaked || l.status == reference_line::verdict::over_released)
            out += " (" + std::to_string(l.outstanding) + " outstanding)";
        out += "\n";
    }
    for (const std::string& p : problems)
        out += "  problem: " + p + "\n";
    out += clean() ? "references clean\n" : "references NOT clean\n";
    return out;
}

} // namespace tessaphon_host

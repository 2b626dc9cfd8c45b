#pragma once
// What the host keeps of the component's use of it: every reference that crosses the boundary
// (the ledger), the broken pairs it noticed (problems), and every call it made into the component,
// in order (the call trace). The player, the host services and the loaded components all write
// here; the report reads it.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "core/host_types.h"

namespace tessaphon_host {

// One object's references across the boundary. Objects are never freed while the host lives, so
// a late or extra release lands here instead of in freed memory.
struct ledger_entry {
    std::string label;
    std::int64_t handed = 0;   // references taken (handed to the component, or taken from it)
    std::int64_t returned = 0; // references given back
    bool may_keep = false;     // each component keeps one reference by design
};

class accounting {
public:
    // A new line of the ledger; it stays where it is as more are opened.
    ledger_entry& open(std::string label, bool may_keep = false);
    // A broken pair, once per text.
    void problem(std::string text);
    // One call into the component ("load_settings 412", "on_start #1"...).
    void trace(std::string call) { trace_.push_back(std::move(call)); }
    const std::vector<std::string>& calls() const { return trace_; }
    // `keepers`: how many components were loaded at once, each allowed its one kept reference.
    reference_report report(std::int64_t keepers) const;

private:
    std::deque<ledger_entry> entries_; // deque: entries stay put as more are opened
    std::vector<std::string> problems_;
    std::vector<std::string> trace_;
};

} // namespace tessaphon_host

#pragma once
// Evaluation of a parsed script over the caller's fields, within the output and work bounds.
#include "titleformat/script_tree.h"
#include "titleformat/script_types.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessaphon_host::titleformat::detail {

// What every evaluated piece yields: its text, and whether it "is true" (a field found, a test
// passed). Sections and conditions look only at the truth, never at the text.
struct piece {
    std::string text;
    bool truth = false;
};

class evaluator {
public:
    evaluator(const field_source& fields, const run_bounds& bounds) : fields_(fields), bounds_(bounds) {}

    piece evaluate(const node& n);
    std::vector<piece> evaluate_all(const std::vector<node>& args);

    // Appends within the output limit: what does not fit is dropped at a character boundary and
    // the result is marked as cut.
    void append(std::string& out, std::string_view text);
    void append_repeated(std::string& out, std::string_view unit, std::int64_t times);
    bool full(const std::string& out) const { return out.size() >= bounds_.output_bytes; }
    std::size_t room(const std::string& out) const;

    // Counts work against the script's budget. Every evaluated piece is charged by its size; a
    // function that passes over a text more than once charges each further pass itself.
    void charge(std::size_t bytes);

    bool was_cut() const { return cut_; }
    bool ran_out_of_work() const { return out_of_work_; }

private:
    piece evaluate_sequence(const std::vector<node>& pieces);
    piece evaluate_section(const node& n);
    piece evaluate_field(const node& n);

    const field_source& fields_;
    const run_bounds bounds_;
    std::uint64_t work_ = 0;
    std::size_t markers_ = 0;
    bool cut_ = false;
    bool out_of_work_ = false;
};

// A script function ($if, $left, ...), found by the parser and run by the evaluator.
struct function_def {
    std::string_view name;
    int min_args;
    int max_args; // any_count: no upper bound
    // Receives the unevaluated arguments, so conditionals evaluate only the branch they take.
    piece (*run)(evaluator& ev, const std::vector<node>& args);
    bool pairs_after_first = false; // the arguments after the first come in pairs
};
constexpr int any_count = -1;

} // namespace tessaphon_host::titleformat::detail

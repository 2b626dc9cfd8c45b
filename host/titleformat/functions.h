#pragma once
// The table of script functions ($if, $left, ...).
#include "titleformat/evaluator.h"

#include <string_view>
#include <vector>

namespace tessaphon_host::titleformat::detail {

struct function_def {
    std::string_view name;
    int min_args;
    int max_args; // any_count: no upper bound
    // Receives the unevaluated arguments, so conditionals evaluate only the branch they take.
    piece (*run)(evaluator& ev, const std::vector<node>& args);
    bool pairs_after_first = false; // the arguments after the first come in pairs
};
constexpr int any_count = -1;

// Function names match case-insensitively; nullptr when there is no such function.
const function_def* find_function(std::string_view name);

} // namespace tessaphon_host::titleformat::detail

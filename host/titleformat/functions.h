#pragma once
// The table of script functions ($if, $left, ...).
#include "titleformat/evaluator.h"

#include <string_view>
#include <vector>

namespace tessaphon_host::titleformat::detail {

// Function names match case-insensitively; nullptr when there is no such function.
const function_def* find_function(std::string_view name);

} // namespace tessaphon_host::titleformat::detail

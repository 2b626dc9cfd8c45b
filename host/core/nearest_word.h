#pragma once
// "Did you mean ...?" for a mistyped option, step or setting name.
#include <string>
#include <string_view>
#include <vector>

namespace tessaphon_host {

// The candidate closest to `word` by edits (a letter added, dropped, changed, or two neighbours
// swapped), when it is near enough to be what was meant: at most one edit for short words, two
// from five letters on. Empty when none is.
std::string nearest_word(std::string_view word, const std::vector<std::string_view>& candidates);

} // namespace tessaphon_host

#pragma once
// The overwrite that puts a whole new file in the old one's place in one rename.
#include <cstdint>

#include "engine/path_forms.h"

namespace scribbet {

enum class replace_outcome {
    replaced,      // the new file is in place
    failed,        // the new file could not be written; the old one is untouched, nothing is left
    write_in_place // no new file could be made or put in place; nothing is left of it
};

// Writes the mark and the UTF-8 text of `length` bytes in encoding `configured` to a new file
// beside `path` and renames it over `path`, so that a reader sees the old contents or the new,
// never an empty or half-written file.
replace_outcome replace_in_one_step(output_names& path, const char* text, std::uint32_t length,
                                    std::int32_t configured);

} // namespace scribbet

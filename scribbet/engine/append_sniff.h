#pragma once
// What the start of an existing file says about how to continue it in append mode.
#include <cstdint>

#include "engine/path_forms.h"

namespace scribbet {

struct continuation {
    std::int32_t encoding;
    bool new_file;     // write the mark first
    bool no_separator; // nothing, or only a mark, precedes the text
};

// Reads the first bytes of the file; one that cannot be read counts as new, as does an empty one.
// `configured` is the encoding a new file gets. Chosen as UTF-8 without a mark, a file without a
// mark is read to its end, to tell UTF-8 from a code page.
continuation sniff(output_names& path, std::int32_t configured);

} // namespace scribbet

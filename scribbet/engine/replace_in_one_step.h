#pragma once
// The overwrite that puts a whole new file in the old one's place in one rename.
#include <cstdint>

#include "engine/output_stream.h"
#include "engine/path_forms.h"
#include "platform.h"
#include "text/text_buffer.h"

namespace scribbet {

enum class replace_outcome {
    replaced,       // the new file is in place
    failed,         // the new file could not be written; the old one is untouched
    write_in_place, // no new file could be made or put in place
    held,           // a reader holds the file: the new file waits beside it, named in `new_file`
};

struct replace_report {
    replace_outcome outcome;
    bool left_behind; // a new file that could not be removed, named in `new_file`
    bool unicode;     // the form the names were handed to the system in
};

// Writes `contents` with its mark to a new file beside `path` and renames it over `path`, so that
// a reader sees the old contents or the new, never an empty or half-written file.
replace_report replace_in_one_step(output_names& path, const encoded_text& contents, text_buffer& new_file);

// One more try to put the waiting `new_file` in the place of `path`, both named in the form the
// new file was made in.
platform::replace_result put_in_place(const char* new_file, const char* path, bool unicode);

// Removes a new file, trying again a few times; true once its name is gone. With patience, keeps
// trying for up to that long, for the last chance at quit, when nothing tries again later.
bool remove_new_file(const char* new_file, bool unicode, std::uint32_t patience_ms = 0);

// Removes the new files beside `path` that ended writers left there: only a plain file of one name,
// not a link or reparse point, whose name is exactly one this writer makes for that very file, of
// a process that no longer runs (or of this process's id but another copy of the library), last
// written longer ago than any writer keeps a new file; checked on the handle it is removed
// through. This copy's own new files stay: its held write sees to them.
void remove_orphaned_new_files(const char* path);

} // namespace scribbet

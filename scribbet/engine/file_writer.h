#pragma once
// The file writer as values: what to write where, in, and what came of it, out. It reads no
// setting and records nothing; write_output_file does both.
#include <cstdint>

#include "text/text_buffer.h"

namespace scribbet {

struct write_request {
    const char* path; // UTF-8, as stored
    std::uint32_t path_length;
    const char* text; // UTF-8, with no zero byte
    std::uint32_t text_length;
    std::int32_t file_format;
    const char* app_sep; // put between entries in append mode
    bool append;
    bool replace_in_one_step; // in overwrite mode, a new file renamed over the old one
    // With replace_in_one_step: first remove the new files that ended processes left beside it.
    bool remove_orphans;
    // Receives the name of a new file that waits or was left behind (see the outcome).
    text_buffer* new_file;
};

struct write_outcome {
    bool written = false;          // the whole text is in the file
    bool open_failed = false;      // nothing was written: error open_failed
    bool encoding_differs = false; // appended in the file's own encoding: error encoding_differs
    bool waiting = false;          // a reader holds the file; the new file waits beside it
    bool left_behind = false;      // a new file that could not be removed is still there
    bool unicode_names = false;    // the form the new file's name was handed to the system in
};

write_outcome write_text_file(const write_request& request);

} // namespace scribbet

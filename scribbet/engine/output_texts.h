#pragma once
// The global texts of the file writer, shared with the error channel that names the path, and
// what waits for a reader to let go of the file.
#include <cstdint>

#include "text/text_buffer.h"

namespace scribbet {

// The text the next write puts into the file.
extern text_buffer output_text;
// What the last successful write put there; feeds the change check.
extern text_buffer last_written_text;
// The path of the current or last write, named by error open_failed.
extern text_buffer output_path;

// A new file that could not be removed, tried again on the retry timer.
struct left_file {
    bool used = false;
    bool unicode = false;
    std::uint32_t since_ms = 0;
    text_buffer name;
};

// What the one-step replace leaves for the retry timer: a text whose new file waits beside the
// output file while a reader holds it, and new files that could not be removed yet.
struct held_writes {
    bool waiting = false;
    bool unicode = false; // the form the names were handed to the system in
    std::int32_t file_format = 0;
    std::uint32_t held_since_ms = 0;
    text_buffer path;     // the output file, as stored
    text_buffer new_file; // the new file beside it
    text_buffer text;     // what is recorded as written once it lands
    left_file left[4];
    bool told_in_place = false;
    text_buffer swept_path; // the last path whose orphaned new files were removed
};
extern held_writes held;

} // namespace scribbet

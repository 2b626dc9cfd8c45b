#pragma once
// The component's one error channel: numbered messages to the host console.
#include <cstdint>

namespace scribbet {

// The numbers users see in their consoles; the values are fixed.
enum class error_code : std::int32_t {
    open_failed = 1,          // the output file could not be opened for writing
    already_open = 2,         // never raised
    position_unavailable = 3, // never raised
    encoding_differs = 4,     // appended in the file's own encoding, not the chosen one
    first_run = 5,            // never raised
    format_failed = 6,        // the playing script could not be formatted; nothing written
};

// Sends the error's message, naming the output file's `path` where it names one, to the host
// console; a value outside the table sends nothing.
void report_error(error_code code, const char* path);

// Notes of the one-step replace and of the cover output, each naming a file.
enum class note_code : std::int32_t {
    held_written_in_place, // a reader held the file too long: written in place after all
    left_behind,           // a new file could not be removed
    cover_too_large,       // a cover past the size bound, not copied
};

void report_note(note_code code, const char* name);

} // namespace scribbet

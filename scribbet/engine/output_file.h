#pragma once
// The output file writer.
#include <cstdint>

#include "engine/output_texts.h"

namespace scribbet {

// Writes output_text to the file of `file_name`: 0 overwrites, anything else appends.
// With the one-step replace, a file that a reader holds gets its text later, from the retry timer;
// nothing is recorded as written until it lands.
void write_output_file(std::int32_t append);

// One tick of the retry timer: tries again to put a waiting text in place (writing it in place
// once the reader has held the file too long) and to remove new files left behind. With
// `last_chance`, whatever still waits is written in place and what cannot be removed is named.
void retry_held_writes(bool last_chance);
// On quit: the waiting text put in place or written in place, and the retry timer stopped.
void finish_held_writes();

} // namespace scribbet

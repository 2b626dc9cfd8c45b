#pragma once
// The output file writer's entry: the text and the settings in, the outcome recorded and reported.
#include <cstdint>

#include "engine/file_writer.h"
#include "engine/held_writes.h"
#include "engine/output_texts.h"

namespace scribbet {

// Writes output_text to the file of `file_name`: 0 overwrites, anything else appends.
// With the one-step replace, a file that a reader holds gets its text later, from the retry timer;
// nothing is recorded as written until it lands.
void write_output_file(std::int32_t append);

// Reports an outcome's errors, then records a written text as the output file's last write.
void take_output_outcome(const write_outcome& outcome, text_buffer& text, const char* path);

// The output file's writer and its held write, defined with the other static objects.
extern file_writer output_writer;
extern held_write output_held;

} // namespace scribbet

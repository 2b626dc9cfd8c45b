#pragma once
// The output file writer and its three global texts.
#include <cstdint>

#include "text/text_buffer.h"

namespace scribbet {

// The text the next write puts into the file.
extern text_buffer output_text;
// What the last successful write put there; feeds the change check.
extern text_buffer last_written_text;
// The path of the current or last write, named by error 1.
extern text_buffer output_path;

// Writes output_text to the file of `file_name`: 0 overwrites, anything else appends.
void write_output_file(std::int32_t append);

} // namespace scribbet

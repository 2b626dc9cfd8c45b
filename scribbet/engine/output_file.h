#pragma once
// The output file writer.
#include <cstdint>

#include "engine/output_texts.h"

namespace scribbet {

// Writes output_text to the file of `file_name`: 0 overwrites, anything else appends.
void write_output_file(std::int32_t append);

} // namespace scribbet

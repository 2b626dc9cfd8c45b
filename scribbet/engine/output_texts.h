#pragma once
// The global texts of the file writer: the one the next write puts in and the one the last put in.
#include "text/text_buffer.h"

namespace scribbet {

// The text the next write puts into the file.
extern text_buffer output_text;
// What the last successful write put there; feeds the change check.
extern text_buffer last_written_text;

} // namespace scribbet

#pragma once
// The three global texts of the file writer, shared with the error channel that names the path.
#include "text/text_buffer.h"

namespace scribbet {

// The text the next write puts into the file.
extern text_buffer output_text;
// What the last successful write put there; feeds the change check.
extern text_buffer last_written_text;
// The path of the current or last write, named by error open_failed.
extern text_buffer output_path;

} // namespace scribbet

#pragma once
// The output file writer's entry: the text and the settings in, the outcome recorded and reported.
#include <cstdint>

#include "engine/file_writer.h"
#include "engine/held_writes.h"
#include "engine/output_texts.h"
#include "settings/setting.h"

namespace scribbet {

// Writes output_text to the file of `file_name`: 0 overwrites, anything else appends.
// With the one-step replace, a file that a reader holds gets its text later, from the retry timer;
// nothing is recorded as written until it lands.
void write_output_file(std::int32_t append);
// The same for a text set afresh for this one write (the update cycle formats before every write):
// once written it changes places with last_written_text instead of being copied there, so
// output_text then holds an older text.
void write_fresh_output_file(std::int32_t append);

// The change check of the timer and of edited scripts: whether output_text is already what the
// output file holds or is about to hold. While a text waits for a reader to let go of the file,
// that is the waiting text; a text equal to what landed last, while another waits, is there
// already, and the waiting one, older than it, is dropped.
bool output_text_in_place();
// The same check for any output: its text, its record of what it wrote last and where, its held
// write, and the request it would write.
bool text_in_place(text_buffer& text, text_buffer& last_written, const char* last_file_written, held_write& held,
                   const write_request& request);

// Reports an outcome's errors, then records a written text as the output file's last write.
void take_output_outcome(const write_outcome& outcome, text_buffer& text, const char* path);
// The same for any output, into its own record; a text set afresh for the write (`text_spent`)
// changes places with the record instead of being copied into it.
void record_outcome(const write_outcome& outcome, text_buffer& text, const char* path, text_buffer& last_written,
                    setting_text& last_file_written, bool text_spent);

// The output file's writer and its held write, defined with the other static objects.
extern file_writer output_writer;
extern held_write output_held;

} // namespace scribbet

#pragma once
// The extra output files: each one that is in use and on gets its own text from its own scripts
// on the main file's triggers, and is written with its own encoding, mode, one-step replace,
// change check and held write; its errors name its own path.
#include <cstdint>

#include "engine/file_writer.h"
#include "engine/held_writes.h"
#include "engine/special_fields.h"
#include "settings/extra_outputs.h"
#include "tessaphon/track_handle.h"

namespace scribbet {

// One extra output's own writer, held write, text and record of its last written text.
struct extra_output_state {
    extra_output_state(take_held_outcome take, extra_output& output)
        : held(writer, take), playing_fields(output.format_string_new), stopped_fields(output.stopped_string)
    {
    }
    file_writer writer;
    held_write held;
    // The extra fields its two formatted scripts can name, scanned again after each change.
    fields_of_script playing_fields;
    fields_of_script stopped_fields;
    text_buffer text;
    text_buffer last_written;
};
// Defined with the other static objects, one per place in the list of extra outputs.
extern extra_output_state extra_states[max_extra_outputs];

// Reports an outcome's errors, naming the output's path, then records a written text as that
// output's last write.
void take_extra_outcome(std::int32_t index, const write_outcome& outcome, text_buffer& text, const char* path,
                        bool text_spent = false);
// The same for the held write of the output at `index`, which is told no index.
template <std::int32_t index>
void take_extra_held_outcome(const write_outcome& outcome, text_buffer& text, const char* path)
{
    take_extra_outcome(index, outcome, text, path);
}

// The main file's triggers, for every extra output that is on. The special fields are built by the
// caller, for the state the texts are made for.
// Playing: each output's playing script for `track`; `only_if_changed` as for the main file.
void write_extra_playing(tessaphon::track_handle& track, std::int32_t only_if_changed);
// Stopped: each output's stopped script, against the dummy track when it is formatted.
void write_extra_stopped(std::int32_t only_if_changed);
// At quit: each output's quit text, never formatted.
void write_extra_quit();
// Whether any extra output is in use and on, so that the caller builds fields for them.
bool any_extra_output_on();

// The page's buttons, for output `index` whether it is on or not: its text for the player's state
// now (`only_if_changed` for an edited script), or the file emptied.
void write_extra_now(std::int32_t index, std::int32_t only_if_changed);
void clear_extra_file(std::int32_t index);

// The list of outputs as the page changes it: each output's own record of what it wrote and what
// waits for a reader moves with it. The index of the new output, or -1 when all are in use.
std::int32_t add_extra_output(std::int32_t preset); // -1: at its defaults
std::int32_t duplicate_extra_output(std::int32_t index);
void remove_extra_output(std::int32_t index);

} // namespace scribbet

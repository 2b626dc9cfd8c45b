#include "engine/output_file.h"

#include <cstring>

#include "engine/file_writer.h"
#include "engine/replace_in_one_step.h"
#include "engine/report_error.h"
#include "engine/retry_timer.h"
#include "frame/keep_loaded.h"
#include "platform.h"
#include "settings/component_settings.h"

namespace scribbet {

namespace {

// How long a reader may hold the file before the text is written in place after all: long
// enough for a widget or an overlay to finish its read, short enough that the file is never
// far behind.
constexpr std::uint32_t held_bound_ms = 2000;
// At quit no timer tries again: a new file that a scanner holds for a moment (its quit text's,
// made just before) is waited for, up to this long for all of them together.
constexpr std::uint32_t quit_patience_ms = 250;

bool same_text(text_buffer& a, text_buffer& b)
{
    return a.length() == b.length() && std::memcmp(a.get_text(), b.get_text(), a.length()) == 0;
}

void record_written(text_buffer& text, const char* path)
{
    last_written_text.copy_from(text);
    settings::last_file_written.set_value(path);
}

// Errors first, then the record, as the writer's outcome says.
void take_outcome(const write_outcome& outcome, text_buffer& text, const char* path)
{
    if (outcome.open_failed) {
        report_error(error_code::open_failed);
        return;
    }
    if (outcome.encoding_differs)
        report_error(error_code::encoding_differs);
    if (outcome.written)
        record_written(text, path);
}

void keep_left_behind(text_buffer& name, bool unicode)
{
    left_file* slot = nullptr;
    for (left_file& f : held.left)
        if (!f.used)
            slot = &f;
    if (slot == nullptr) {
        // No room to keep trying: the oldest is named now.
        slot = &held.left[0];
        for (left_file& f : held.left)
            if (f.since_ms - slot->since_ms > 0x80000000u)
                slot = &f;
        report_note(note_code::left_behind, slot->name.get_text());
    }
    slot->used = true;
    slot->unicode = unicode;
    slot->since_ms = platform::tick_ms();
    slot->name.copy_from(name);
}

void SYSTEM_CALLBACK retry_tick(void*, std::uint32_t, std::uintptr_t, std::uint32_t)
{
    library_call running;
    retry_held_writes(false);
}

void drop_waiting()
{
    if (!remove_new_file(held.new_file.get_text(), held.unicode))
        keep_left_behind(held.new_file, held.unicode);
    held.waiting = false;
}

// The waiting text goes into the file as the option off would write it.
void write_waiting_in_place(bool held_too_long)
{
    drop_waiting();
    output_path.copy_from(held.path);
    text_buffer unused;
    write_request request{};
    request.path = held.path.get_text();
    request.path_length = held.path.length();
    request.text = held.text.get_text();
    request.text_length = held.text.length();
    request.file_format = held.file_format;
    request.app_sep = "";
    request.new_file = &unused;
    write_outcome outcome = write_text_file(request);
    if (held_too_long && !held.told_in_place && outcome.written) {
        held.told_in_place = true;
        report_note(note_code::held_written_in_place, held.path.get_text());
    }
    take_outcome(outcome, held.text, held.path.get_text());
}

// One try to put the waiting text in place, then the in-place write when it cannot wait longer.
void retry_waiting(bool last_chance)
{
    switch (put_in_place(held.new_file.get_text(), held.path.get_text(), held.unicode)) {
    case platform::replace_result::replaced:
        held.waiting = false;
        record_written(held.text, held.path.get_text());
        return;
    case platform::replace_result::refused:
        write_waiting_in_place(false);
        return;
    case platform::replace_result::held:
        break;
    }
    if (platform::tick_ms() - held.held_since_ms >= held_bound_ms)
        write_waiting_in_place(true);
    else if (last_chance)
        write_waiting_in_place(false);
}

void retry_left_behind(bool last_chance)
{
    const std::uint32_t started = platform::tick_ms();
    for (left_file& f : held.left) {
        if (!f.used)
            continue;
        std::uint32_t gone = platform::tick_ms() - started;
        std::uint32_t patience = last_chance && gone < quit_patience_ms ? quit_patience_ms - gone : 0;
        if (remove_new_file(f.name.get_text(), f.unicode, patience)) {
            f.used = false;
        } else if (last_chance || platform::tick_ms() - f.since_ms >= held_bound_ms) {
            report_note(note_code::left_behind, f.name.get_text());
            f.used = false;
        }
    }
}

bool anything_left()
{
    for (const left_file& f : held.left)
        if (f.used)
            return true;
    return false;
}

} // namespace

void write_output_file(std::int32_t append)
{
    // The error channel names the path of the current write.
    output_path.set(settings::file_name.get(), no_limit);
    const bool replace = settings::replace_in_one_step.get() != 0;
    const std::int32_t file_format = settings::file_format.get();
    bool was_held = false;
    std::uint32_t held_since = 0;
    if (held.waiting) {
        if (append == 0 && replace && same_text(held.path, output_path)) {
            // The waiting file already holds this text; otherwise the newer text takes its place,
            // and the reader's hold counts from when it began.
            if (held.file_format == file_format && same_text(held.text, output_text))
                return;
            was_held = true;
            held_since = held.held_since_ms;
            drop_waiting();
        } else {
            retry_waiting(true);
            output_path.set(settings::file_name.get(), no_limit);
        }
    }
    bool sweep = replace && append == 0 && !same_text(held.swept_path, output_path);
    if (sweep)
        held.swept_path.copy_from(output_path);

    text_buffer new_file;
    write_request request{};
    request.path = output_path.get_text();
    request.path_length = output_path.length();
    request.text = output_text.get_text();
    request.text_length = output_text.length();
    request.file_format = file_format;
    request.app_sep = settings::app_sep.get();
    request.append = append != 0;
    request.replace_in_one_step = replace;
    request.remove_orphans = sweep;
    request.new_file = &new_file;

    write_outcome outcome = write_text_file(request);
    if (outcome.left_behind)
        keep_left_behind(new_file, outcome.unicode_names);
    if (outcome.waiting) {
        held.waiting = true;
        held.unicode = outcome.unicode_names;
        held.file_format = file_format;
        held.held_since_ms = was_held ? held_since : platform::tick_ms();
        held.path.copy_from(output_path);
        held.new_file.copy_from(new_file);
        held.text.copy_from(output_text);
    }
    if (held.waiting || anything_left())
        start_retry_timer(retry_tick);
    else
        stop_retry_timer();
    take_outcome(outcome, output_text, output_path.get_text());
}

void retry_held_writes(bool last_chance)
{
    if (held.waiting)
        retry_waiting(last_chance);
    retry_left_behind(last_chance);
    if (!held.waiting && !anything_left())
        stop_retry_timer();
}

void finish_held_writes()
{
    retry_held_writes(true);
    stop_retry_timer();
}

} // namespace scribbet

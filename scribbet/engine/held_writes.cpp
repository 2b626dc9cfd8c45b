#include "engine/held_writes.h"

#include <cstring>

#include "engine/replace_in_one_step.h"
#include "engine/report_error.h"
#include "platform.h"

namespace scribbet {

namespace {

// Every output's held write, so that the one timer settles them all.
held_write* first_held_write = nullptr;
// The note that a reader held a file too long goes out once per process.
bool told_in_place = false;

bool same_text(text_buffer& a, const char* b, std::uint32_t b_length)
{
    return a.length() == b_length && std::memcmp(a.get_text(), b, b_length) == 0;
}

} // namespace

bool held_write::anything_pending()
{
    for (held_write* h = first_held_write; h != nullptr; h = h->next_)
        if (h->pending())
            return true;
    return false;
}

held_write::held_write(file_writer& writer, take_held_outcome take) : writer_(writer), take_(take)
{
    next_ = first_held_write;
    first_held_write = this;
}

held_write::~held_write()
{
    for (held_write** link = &first_held_write; *link != nullptr; link = &(*link)->next_) {
        if (*link == this) {
            *link = next_;
            break;
        }
    }
}

bool held_write::pending() const
{
    if (waiting_)
        return true;
    for (const left_file& f : left_)
        if (f.used)
            return true;
    return false;
}

void held_write::keep_left_behind(const char* name, bool unicode)
{
    left_file* slot = nullptr;
    for (left_file& f : left_)
        if (!f.used)
            slot = &f;
    if (slot == nullptr) {
        // No room to keep trying: the oldest is named now.
        slot = &left_[0];
        for (left_file& f : left_)
            if (f.since_ms - slot->since_ms > 0x80000000u)
                slot = &f;
        report_note(note_code::left_behind, slot->name.get_text());
    }
    slot->used = true;
    slot->unicode = unicode;
    slot->since_ms = platform::tick_ms();
    slot->name.set(name, no_limit);
}

void held_write::drop_waiting()
{
    if (!remove_new_file(new_file_.get_text(), unicode_))
        keep_left_behind(new_file_.get_text(), unicode_);
    waiting_ = false;
}

// The waiting text goes into the file as the option off would write it.
void held_write::write_waiting_in_place(bool held_too_long)
{
    drop_waiting();
    write_request request{};
    request.path = path_.get_text();
    request.path_length = path_.length();
    request.text = text_.get_text();
    request.text_length = text_.length();
    request.file_format = file_format_;
    request.app_sep = "";
    write_outcome outcome = writer_.write(request);
    if (held_too_long && !told_in_place && outcome.result == write_result::written) {
        told_in_place = true;
        report_note(note_code::held_written_in_place, path_.get_text());
    }
    take_(outcome, text_, path_.get_text());
}

// One try to put the waiting text in place, then the in-place write when it cannot wait longer.
void held_write::retry_waiting(bool last_chance)
{
    switch (put_in_place(new_file_.get_text(), path_.get_text(), unicode_)) {
    case platform::replace_result::replaced:
        waiting_ = false;
        take_(write_outcome{write_result::written}, text_, path_.get_text());
        return;
    case platform::replace_result::refused:
        write_waiting_in_place(false);
        return;
    case platform::replace_result::held:
        break;
    }
    if (platform::tick_ms() - held_since_ms_ >= held_bound_ms)
        write_waiting_in_place(true);
    else if (last_chance)
        write_waiting_in_place(false);
}

void held_write::retry_left_behind(bool last_chance, std::uint32_t started)
{
    for (left_file& f : left_) {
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

held_write::match held_write::waiting_for(const write_request& request)
{
    if (!waiting_ || request.append || !request.replace_in_one_step ||
        !same_text(path_, request.path, request.path_length))
        return match::nothing_waits;
    if (file_format_ == request.file_format && same_text(text_, request.text, request.text_length))
        return match::same_text;
    return match::other_text;
}

void held_write::withdraw()
{
    if (!waiting_)
        return;
    drop_waiting();
    if (!anything_pending())
        stop_retry_timer();
}

bool held_write::supersede(const write_request& request)
{
    carry_since_ = false;
    if (!waiting_)
        return true;
    const match waiting = waiting_for(request);
    if (waiting != match::nothing_waits) {
        // The waiting file already holds this text; otherwise the newer text takes its place,
        // and the reader's hold counts from when it began.
        if (waiting == match::same_text)
            return false;
        carry_since_ = true;
        carried_since_ms_ = held_since_ms_;
        drop_waiting();
    } else {
        retry_waiting(true);
    }
    return true;
}

void held_write::take(const write_request& request, const write_outcome& outcome)
{
    if (outcome.left_behind)
        keep_left_behind(outcome.new_file, outcome.unicode_names);
    if (outcome.result == write_result::waiting) {
        waiting_ = true;
        unicode_ = outcome.unicode_names;
        file_format_ = request.file_format;
        held_since_ms_ = carry_since_ ? carried_since_ms_ : platform::tick_ms();
        path_.set(request.path, request.path_length);
        new_file_.set(outcome.new_file, no_limit);
        // Zeros and all: an output's bytes need not be text.
        text_.set_bytes(request.text, request.text_length);
    }
    carry_since_ = false;
    if (held_write::anything_pending())
        retry_timer.start(retry_interval_ms);
    else
        stop_retry_timer();
}

void retry_held_writes(bool last_chance)
{
    for (held_write* h = first_held_write; h != nullptr; h = h->next_)
        if (h->waiting_)
            h->retry_waiting(last_chance);
    const std::uint32_t started = platform::tick_ms();
    for (held_write* h = first_held_write; h != nullptr; h = h->next_)
        h->retry_left_behind(last_chance, started);
    if (!held_write::anything_pending())
        stop_retry_timer();
}

void finish_held_writes()
{
    retry_held_writes(true);
    stop_retry_timer();
}

void retry_timer_tick()
{
    retry_held_writes(false);
}

void stop_retry_timer()
{
    retry_timer.stop();
}

std::uintptr_t current_retry_timer_id()
{
    return retry_timer.id();
}

void forget_held_write_notes()
{
    told_in_place = false;
}

} // namespace scribbet

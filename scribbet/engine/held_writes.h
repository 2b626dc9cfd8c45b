#pragma once
// The one-step replace's writes that outlive the call that made them: a text whose new file waits
// beside the output file while a reader holds it, and new files that could not be removed yet.
// Each output file keeps one held_write; all of them share the bounds below and one retry timer,
// which runs while any of them has something left to settle, and stops when none has.
#include <cstdint>

#include "engine/file_writer.h"
#include "frame/keep_loaded.h"
#include "text/text_buffer.h"

namespace scribbet {

// How long a reader may hold the file before the text is written in place after all: long
// enough for a widget or an overlay to finish its read, short enough that the file is never
// far behind.
constexpr std::uint32_t held_bound_ms = 2000;
// At quit no timer tries again: a new file that a scanner holds for a moment (its quit text's,
// made just before) is waited for, up to this long for all of them together.
constexpr std::uint32_t quit_patience_ms = 250;
// The retry timer's interval: the shortest a thread timer runs at.
constexpr std::uint32_t retry_interval_ms = 10;
// The one retry timer of every output (requested identifier 2), defined with the other statics;
// each tick is retry_timer_tick, which is retry_held_writes(false).
constexpr std::uintptr_t requested_retry_timer_id = 2;
extern thread_timer retry_timer;
void retry_timer_tick();

// What the output does with the outcome of a write its held write made after the output's own
// call returned (the waiting text landing, or written in place): reports and records it as it
// does its own writes' outcomes.
using take_held_outcome = void (*)(const write_outcome& outcome, text_buffer& text, const char* path);

class held_write {
public:
    // Written in place through the output's own `writer`; outcomes go to `take`.
    held_write(file_writer& writer, take_held_outcome take);
    ~held_write();
    held_write(const held_write&) = delete;
    held_write& operator=(const held_write&) = delete;

    // Before the output writes `request`. A text that waits for the same file in the same mode is
    // superseded: false when it is this very text (there is nothing to write), else its new file
    // goes and the reader's hold goes on counting from when it began. A text that waits for
    // anything else lands first, or is written in place.
    bool supersede(const write_request& request);
    // After the write: keeps what it left, a new file waiting for the reader or one that could not
    // be removed, and starts the retry timer for it, or stops the timer when nothing is left.
    void take(const write_request& request, const write_outcome& outcome);
    // Whether anything is left for the retry timer.
    bool pending() const;
    // Whether a text waits for a reader to let go of its file.
    bool waits() const { return waiting_; }

    // What waits for the file `request` would write, in the mode it would write it: nothing, this
    // very text, or another text.
    enum class match { nothing_waits, same_text, other_text };
    match waiting_for(const write_request& request);
    // Drops the waiting text, its new file removed: the file already holds a newer one.
    void withdraw();

private:
    friend void retry_held_writes(bool last_chance);
    struct left_file {
        bool used = false;
        bool unicode = false;
        std::uint32_t since_ms = 0;
        text_buffer name;
    };

    // Whether any output's held write has something left.
    static bool anything_pending();
    void keep_left_behind(const char* name, bool unicode);
    void drop_waiting();
    void write_waiting_in_place(bool held_too_long);
    void retry_waiting(bool last_chance);
    void retry_left_behind(bool last_chance, std::uint32_t started);

    file_writer& writer_;
    take_held_outcome take_;
    held_write* next_ = nullptr;

    bool waiting_ = false;
    bool unicode_ = false; // the form the names were handed to the system in
    std::int32_t file_format_ = 0;
    std::uint32_t held_since_ms_ = 0;
    text_buffer path_;     // the output file, as stored
    text_buffer new_file_; // the new file beside it
    text_buffer text_;     // what is recorded as written once it lands
    // The start of a superseded text's hold, for the text that takes its place.
    bool carry_since_ = false;
    std::uint32_t carried_since_ms_ = 0;
    left_file left_[4];
};

// One tick of the retry timer: every held write tries again to put its waiting text in place
// (writing it in place once the reader has held the file too long) and to remove its new files
// left behind. With `last_chance`, whatever still waits is written in place and what cannot be
// removed is named.
void retry_held_writes(bool last_chance);
// On quit: the waiting texts put in place or written in place, and the retry timer stopped.
void finish_held_writes();
// Stops the retry timer without settling anything (the library's unload).
void stop_retry_timer();
// Identifier of the running retry timer, 0 when none runs.
std::uintptr_t current_retry_timer_id();

// For tests, which each start as a process would: notes said once per process may be said again.
void forget_held_write_notes();

} // namespace scribbet

#pragma once
// The component's own extra fields handed to the host's title formatter.
#include <cstdint>

#include "text/mem_block.h"
#include "text/text_buffer.h"

namespace scribbet {

// Entries name=value\0 ... then one more \0, in the order added.
class special_fields {
public:
    special_fields() = default;
    special_fields(const special_fields&) = delete;
    special_fields& operator=(const special_fields&) = delete;

    // Nothing is added when either text is null.
    void add_field(const char* name, const char* value);
    // The same with both lengths known: exactly these bytes, none of them zero.
    void add_field(const char* name, std::uint32_t name_bytes, const char* value, std::uint32_t value_bytes);
    void add_int_field(const char* name, std::int32_t number);
    // No entries, and the storage given back.
    void clear_fields();
    // No entries; the storage stays for the next build (the update cycle builds one per update and
    // tick). clear_fields gives it back.
    void empty_fields() { count_ = 0; }
    // The room the host writes a setting text into while a build reads it, kept with the block.
    text_buffer& host_text() { return host_text_; }
    // Never null and never released storage: an empty block gives a static empty list.
    const char* field_list() const;
    std::uint32_t count() const { return count_; }
    // Bytes of storage held: at least the list's length, none when empty.
    std::uint32_t storage_size() const { return entries_.capacity; }

private:
    // A build adds about fifteen entries and then clears them: the first entry takes room for a
    // whole build, and the block only grows (in doubling steps) until it is cleared.
    mem_block entries_{growth_mode::pow2_grow_only};
    std::uint32_t count_ = 0;
    text_buffer host_text_;
};

extern special_fields special_fields_block;
// Host's last stop reason + 1; 4 until the first stop.
extern std::int32_t last_stop_reason;

void build_special_fields(bool with_playback, bool with_stop_reason);
// Clock-like text of a number of seconds into a 128-byte buffer; returns the buffer.
char* format_time_span(char* buffer, std::int64_t seconds);
// "-12.34 dB" from hundredths of a decibel; `out` holds at least 16 bytes.
char* format_volume(char* out, std::int32_t raw);

} // namespace scribbet

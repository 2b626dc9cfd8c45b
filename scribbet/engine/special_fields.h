#pragma once
// The component's own extra fields handed to the host's title formatter.
#include <cstdint>

#include "settings/setting.h"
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

// The extra fields by name, one bit each: a build makes only those a script can name, so that an
// update of a script naming none of them asks the host for nothing it would not show.
namespace field {
enum : std::uint32_t {
    is_paused = 1u << 0,
    playlist_number = 1u << 1,
    time_elapsed_seconds = 1u << 2,
    time_elapsed = 1u << 3,
    time_total_seconds = 1u << 4,
    time_total = 1u << 5,
    time_remaining_seconds = 1u << 6,
    time_remaining = 1u << 7,
    stop_reason = 1u << 8,
    playlist_total = 1u << 9,
    system_time = 1u << 10,
    system_date = 1u << 11,
    playback_order_state = 1u << 12,
    stop_after_current_state = 1u << 13,
    volume = 1u << 14,
    volume_raw = 1u << 15,
};
} // namespace field
using field_set = std::uint32_t;
constexpr field_set every_field = 0xFFFFu;

// The fields whose names stand anywhere in the script, in any letter case (the formatter matches
// names so): in a field reference or not, so that nothing the script could reach is left out.
// Every field for a null script. Whoever keeps a script calls this once each time it changes.
field_set fields_named_in(const char* script);

// The fields one script setting can name, scanned again only after the setting changes.
class fields_of_script final : public setting_watcher {
public:
    explicit fields_of_script(setting_text& script) : script_(script) { script.add_watcher(*this); }
    fields_of_script(const fields_of_script&) = delete;
    fields_of_script& operator=(const fields_of_script&) = delete;
    field_set get()
    {
        if (!fresh_) {
            fields_ = fields_named_in(script_.get());
            fresh_ = true;
        }
        return fields_;
    }
    void on_setting_changed(const char*, setting&) override { fresh_ = false; }

private:
    setting_text& script_;
    field_set fields_ = every_field;
    bool fresh_ = false;
};

extern fields_of_script playing_script_fields;
extern fields_of_script stopped_script_fields;

// Adds the entries of `wanted` that the state calls for, in the fixed order.
void build_special_fields(bool with_playback, bool with_stop_reason, field_set wanted = every_field);
// Clock-like text of a number of seconds into a 128-byte buffer; returns the buffer.
char* format_time_span(char* buffer, std::int64_t seconds);
// "-12.34 dB" from hundredths of a decibel; `out` holds at least 16 bytes.
char* format_volume(char* out, std::int32_t raw);

} // namespace scribbet

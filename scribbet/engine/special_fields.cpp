#include "engine/special_fields.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/host_setting_watch.h"
#include "frame/host_lookup.h"
#include "platform.h"
#include "text/text_buffer.h"

namespace scribbet {

std::int32_t last_stop_reason = 4;

namespace {

// What field_list hands out for an empty block: the formatter must never see freed storage.
const char empty_field_list[8] = {};

// Room taken by the first entry of a build: the fields of a playing track fit well inside.
constexpr std::uint32_t build_room = 1024;

char* put_time_span(char* p, std::int64_t seconds);
char* put_volume(char* p, std::int32_t raw);

// The decimal text of a signed number, as the runtime's conversions write it in radix 10 ("%i"
// gives the same): a build makes several of them on every tick, so they are made here, on the
// stack, with their length known. Returns the end.
char* put_decimal(char* p, std::int64_t value)
{
    std::uint64_t m = static_cast<std::uint64_t>(value);
    if (value < 0) {
        *p++ = '-';
        m = 0 - m;
    }
    char digits[20];
    int count = 0;
    while (m > 0xFFFFFFFFu) {
        digits[count++] = static_cast<char>('0' + m % 10);
        m /= 10;
    }
    // The usual small value in 32 bits, whose division is much the cheaper on the 32-bit target.
    auto small = static_cast<std::uint32_t>(m);
    do {
        digits[count++] = static_cast<char>('0' + small % 10);
        small /= 10;
    } while (small != 0);
    while (count > 0)
        *p++ = digits[--count];
    return p;
}

std::uint32_t span(const char* from, const char* to)
{
    return static_cast<std::uint32_t>(to - from);
}

// An entry whose name is a literal: its length is known when compiled.
template <std::size_t n> void add_entry(const char (&name)[n], const char* value, std::uint32_t value_bytes)
{
    special_fields_block.add_field(name, n - 1, value, value_bytes);
}

template <std::size_t n> void add_number(const char (&name)[n], std::int64_t number)
{
    char digits[24];
    add_entry(name, digits, span(digits, put_decimal(digits, number)));
}

constexpr std::size_t time_span_room = 128;

// The host hands out doubles; a value outside the 64-bit range (or not a number) must not reach
// the integer conversion, whose result would then be undefined.
std::int64_t whole_seconds(double seconds)
{
    if (std::isnan(seconds))
        return 0;
    if (seconds >= 9223372036854775807.0)
        return INT64_MAX;
    if (seconds <= -9223372036854775808.0)
        return INT64_MIN;
    return static_cast<std::int64_t>(seconds); // truncates toward zero
}

// The seconds entry and the clock entry of one time, each when wanted.
template <std::size_t n, std::size_t m>
void add_seconds_fields(field_set wanted, field_set seconds_bit, const char (&seconds_name)[n], field_set clock_bit,
                        const char (&clock_name)[m], std::int64_t seconds)
{
    if ((wanted & seconds_bit) != 0)
        add_number(seconds_name, seconds);
    if ((wanted & clock_bit) != 0) {
        char clock[time_span_room];
        add_entry(clock_name, clock, span(clock, put_time_span(clock, seconds)));
    }
}

struct playback_state {
    bool paused = false;
    double elapsed = 0;
    double total = 0;
};

double now_playing_length(tessaphon::playback_service& service)
{
    tessaphon::track_handle* track = service.now_playing();
    if (track == nullptr)
        return 0;
    double length = 0;
    track->begin_info_read();
    if (tessaphon::track_info* info = track->info(0))
        length = info->length();
    track->end_info_read();
    track->release();
    return length;
}

constexpr field_set time_fields = field::time_elapsed_seconds | field::time_elapsed | field::time_total_seconds |
                                  field::time_total | field::time_remaining_seconds | field::time_remaining;
// Whether the track has a length decides which time entries there are at all.
constexpr field_set length_fields =
    field::time_total_seconds | field::time_total | field::time_remaining_seconds | field::time_remaining;

// Without a playback service the track counts as stopped at 0:00 with no length. Only what the
// wanted fields show is asked for.
playback_state read_playback_state(field_set wanted)
{
    playback_state state;
    if ((wanted & (field::is_paused | time_fields)) == 0)
        return state;
    if (tessaphon::playback_service* service = playback()) {
        if ((wanted & field::is_paused) != 0)
            state.paused = service->is_paused();
        if ((wanted & length_fields) != 0)
            state.total = now_playing_length(*service);
        if ((wanted & (field::time_elapsed_seconds | field::time_elapsed | field::time_remaining_seconds |
                       field::time_remaining)) != 0)
            state.elapsed = service->position();
    }
    return state;
}

void add_playback_fields(field_set wanted)
{
    std::int32_t number = 0;
    if ((wanted & field::playlist_number) != 0)
        if (tessaphon::playlist_service* list = playlist())
            number = list->playlist_number();
    playback_state state = read_playback_state(wanted);

    if (state.paused)
        add_entry("is_paused", "1", 1);
    if ((wanted & field::playlist_number) != 0)
        add_number("playlist_number", number);
    add_seconds_fields(wanted, field::time_elapsed_seconds, "time_elapsed_seconds", field::time_elapsed, "time_elapsed",
                       whole_seconds(state.elapsed));
    if (state.total != 0) {
        add_seconds_fields(wanted, field::time_total_seconds, "time_total_seconds", field::time_total, "time_total",
                           whole_seconds(state.total));
        add_seconds_fields(wanted, field::time_remaining_seconds, "time_remaining_seconds", field::time_remaining,
                           "time_remaining", whole_seconds(state.total - state.elapsed));
    }
}

void add_common_fields(field_set wanted)
{
    std::int32_t total = 0;
    if ((wanted & field::playlist_total) != 0)
        if (tessaphon::playlist_service* list = playlist())
            total = list->playlist_total();
    char time_text[16] = {};
    char date_text[16] = {};
    if ((wanted & (field::system_time | field::system_date)) != 0)
        platform::local_time_and_date(time_text, date_text);
    // Emptied first: a host without the setting leaves the buffer as it finds it.
    text_buffer& order = special_fields_block.host_text();
    order.truncate(0);
    if ((wanted & field::playback_order_state) != 0)
        flow_control_watch.read_text(order);
    std::int32_t stop_after_current = 0;
    if ((wanted & field::stop_after_current_state) != 0)
        stop_after_current = stop_after_current_watch.read_int();
    std::int32_t raw_volume = 0;
    if ((wanted & (field::volume | field::volume_raw)) != 0)
        if (tessaphon::playback_service* service = playback())
            raw_volume = service->volume();

    if ((wanted & field::playlist_total) != 0)
        add_number("playlist_total", total);
    if ((wanted & field::system_time) != 0)
        add_entry("system_time", time_text, static_cast<std::uint32_t>(std::strlen(time_text)));
    if ((wanted & field::system_date) != 0)
        add_entry("system_date", date_text, static_cast<std::uint32_t>(std::strlen(date_text)));
    if ((wanted & field::playback_order_state) != 0)
        add_entry("playback_order_state", order.get_text(), order.length());
    if ((wanted & field::stop_after_current_state) != 0)
        add_number("stop_after_current_state", stop_after_current);
    if ((wanted & field::volume) != 0) {
        char volume_text[16];
        add_entry("volume", volume_text, span(volume_text, put_volume(volume_text, raw_volume)));
    }
    // The magnitude of the most negative value does not fit a signed 32-bit number; in 64 bits it does.
    if ((wanted & field::volume_raw) != 0)
        add_number("volume_raw", raw_volume < 0 ? -static_cast<std::int64_t>(raw_volume) : raw_volume);
}

// Every field's name with its bit, for the scan of a script.
struct named_field {
    const char* name;
    field_set bit;
};
const named_field field_names[] = {
    {"is_paused", field::is_paused},
    {"playlist_number", field::playlist_number},
    {"time_elapsed_seconds", field::time_elapsed_seconds},
    {"time_elapsed", field::time_elapsed},
    {"time_total_seconds", field::time_total_seconds},
    {"time_total", field::time_total},
    {"time_remaining_seconds", field::time_remaining_seconds},
    {"time_remaining", field::time_remaining},
    {"stop_reason", field::stop_reason},
    {"playlist_total", field::playlist_total},
    {"system_time", field::system_time},
    {"system_date", field::system_date},
    {"playback_order_state", field::playback_order_state},
    {"stop_after_current_state", field::stop_after_current_state},
    {"volume", field::volume},
    {"volume_raw", field::volume_raw},
};

char lower_ascii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// Whether `name` (lower case) stands anywhere in `text`, ASCII letters compared without case.
bool holds_name(const char* text, const char* name)
{
    for (const char* start = text; *start != 0; ++start) {
        const char* p = start;
        const char* q = name;
        while (*q != 0 && lower_ascii(*p) == *q) {
            ++p;
            ++q;
        }
        if (*q == 0)
            return true;
    }
    return false;
}

} // namespace

void special_fields::add_field(const char* name, const char* value)
{
    if (name == nullptr || value == nullptr)
        return;
    add_field(name, static_cast<std::uint32_t>(std::strlen(name)), value,
              static_cast<std::uint32_t>(std::strlen(value)));
}

void special_fields::add_field(const char* name, std::uint32_t name_bytes, const char* value, std::uint32_t value_bytes)
{
    // The new entry overwrites the list's closing zero; an empty block has none yet.
    std::uint32_t at = count_ > 0 ? entries_.size - 1 : 0;
    std::uint64_t end = static_cast<std::uint64_t>(at) + name_bytes + 1 + value_bytes + 2;
    if (end > 0xFFFFFFFFu)
        return;
    if (count_ == 0 && entries_.capacity < build_room)
        entries_.set_size(build_room);
    if (entries_.set_size(static_cast<std::uint32_t>(end)) == nullptr) {
        // Out of memory: the storage is gone, and with it every entry.
        count_ = 0;
        return;
    }
    std::uint8_t* p = entries_.data + at;
    std::memcpy(p, name, name_bytes);
    p += name_bytes;
    *p++ = '=';
    std::memcpy(p, value, value_bytes);
    p += value_bytes;
    p[0] = 0;
    p[1] = 0;
    ++count_;
}

void special_fields::add_int_field(const char* name, std::int32_t number)
{
    if (name == nullptr)
        return;
    char digits[24];
    add_field(name, static_cast<std::uint32_t>(std::strlen(name)), digits, span(digits, put_decimal(digits, number)));
}

void special_fields::clear_fields()
{
    entries_.release();
    host_text_.start_over(growth_mode::exact);
    count_ = 0;
}

const char* special_fields::field_list() const
{
    if (count_ == 0 || entries_.data == nullptr)
        return empty_field_list;
    return reinterpret_cast<const char*>(entries_.data);
}

void build_special_fields(bool with_playback, bool with_stop_reason, field_set wanted)
{
    if (with_playback)
        add_playback_fields(wanted);
    if (with_stop_reason && (wanted & field::stop_reason) != 0)
        special_fields_block.add_int_field("stop_reason", last_stop_reason);
    add_common_fields(wanted);
}

field_set fields_named_in(const char* script)
{
    if (script == nullptr)
        return every_field;
    field_set found = 0;
    for (const named_field& f : field_names)
        if (holds_name(script, f.name))
            found |= f.bit;
    return found;
}

namespace {

// Appends n in decimal, at least `width` digits with leading zeros; the clock texts are made of
// nothing else, and a timer tick makes several of them.
char* put_unsigned(char* p, std::uint32_t n, int width)
{
    char digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    while (count < width)
        digits[count++] = '0';
    while (count > 0)
        *p++ = digits[--count];
    return p;
}

char* put_text(char* p, const char* text)
{
    while (*text != 0)
        *p++ = *text++;
    return p;
}

} // namespace

// At most "4294967295wk 6d 23:59:59": well inside the caller's 128 bytes.
char* format_time_span(char* buffer, std::int64_t seconds)
{
    *put_time_span(buffer, seconds) = 0;
    return buffer;
}

char* format_volume(char* out, std::int32_t raw)
{
    *put_volume(out, raw) = 0;
    return out;
}

namespace {

char* put_time_span(char* buffer, std::int64_t seconds)
{
    std::int64_t s = seconds < 0 ? 0 : seconds;
    auto weeks = static_cast<std::uint32_t>(s / 604800);
    auto days = static_cast<std::uint32_t>((s / 86400) % 7);
    auto hours = static_cast<std::uint32_t>((s / 3600) % 24);
    auto minutes = static_cast<std::uint32_t>((s / 60) % 60);
    auto secs = static_cast<std::uint32_t>(s % 60);

    char* p = buffer;
    if (weeks != 0)
        p = put_text(put_unsigned(p, weeks, 1), "wk ");
    if (days != 0 || weeks != 0)
        p = put_text(put_unsigned(p, days, 1), "d ");
    if (hours != 0 || days != 0 || weeks != 0) {
        p = put_unsigned(p, hours, 1);
        *p++ = ':';
        p = put_unsigned(p, minutes, 2);
    } else {
        p = put_unsigned(p, minutes, 1);
    }
    *p++ = ':';
    return put_unsigned(p, secs, 2);
}

char* put_volume(char* out, std::int32_t raw)
{
    char* p = out;
    std::uint32_t m = static_cast<std::uint32_t>(raw);
    if (raw < 0) {
        *p++ = '-';
        m = 0u - m;
    }
    auto digit = [m](std::uint32_t place) { return static_cast<char>('0' + (m / place) % 10); };
    char d4 = digit(10000);
    char d3 = digit(1000);
    if (d4 != '0') {
        *p++ = d4;
        *p++ = d3;
    } else if (d3 != '0') {
        *p++ = d3;
    }
    *p++ = digit(100);
    *p++ = '.';
    *p++ = digit(10);
    *p++ = digit(1);
    std::memcpy(p, " dB", 3);
    return p + 3;
}

} // namespace

} // namespace scribbet

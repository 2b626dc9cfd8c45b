#pragma once
// A small host for in-process engine tests: a console that keeps its messages, a playback and a
// playlist service whose state the test sets directly, a title formatter that only expands
// %_name% from the extra fields, and the two host settings the watches follow. Every object
// counts its references, so a test can see what was given back.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tessaphon/guids.h"
#include "tessaphon/host_services.h"
#include "tessaphon/service_entry.h"

namespace engine_test {

class fake_host;

// The fields of one extra-field list, in order.
using field_entries = std::vector<std::pair<std::string, std::string>>;
field_entries parse_field_list(const char* list);

// Expands %_name% from the fields; a missing field expands to nothing. Everything else is copied.
std::string expand_fields(const std::string& script, const field_entries& fields);

template <class Interface> class fake_service : public Interface {
public:
    std::int32_t release() noexcept override { return --refs; }
    std::int32_t add_ref() noexcept override { return ++refs; }
    void* query(void*) noexcept override { return nullptr; }
    std::int32_t refs = 0;
};

class fake_track_info final : public tessaphon::track_info_defaults {
public:
    double length() override { return seconds; }
    double seconds = 0;
};

class fake_track final : public tessaphon::track_handle_defaults {
public:
    explicit fake_track(fake_host& host, std::string track_title = "") : title(std::move(track_title)), host_(host) {}
    void add_ref() override { ++refs; }
    void release() override { --refs; }
    tessaphon::track_info* info(std::int32_t) override { return has_info ? &details : nullptr; }
    // The script with %title% and the extra fields expanded.
    std::int32_t format_title(tessaphon::text_buffer* out, const char* script, const char* extra_fields) override;
    void begin_info_read() override { ++info_reads_open; }
    void end_info_read() override { --info_reads_open; }

    std::int32_t refs = 0;
    bool has_info = true;
    fake_track_info details;
    std::int32_t info_reads_open = 0;
    std::string title;
    // What %_path% gives: the track's location.
    std::string path;

private:
    fake_host& host_;
};

class fake_playback final : public fake_service<tessaphon::playback_service_defaults> {
public:
    tessaphon::track_handle* now_playing() override;
    bool is_playing() override { return now != nullptr || playing_without_track; }
    bool is_paused() override { return paused; }
    std::int32_t volume() override { return raw_volume; }
    double position() override { return elapsed; }

    // Playing while set, also while paused.
    fake_track* now = nullptr;
    // Playing, but the host has no track to hand out (between tracks).
    bool playing_without_track = false;
    bool paused = false;
    std::int32_t raw_volume = 0;
    double elapsed = 0;
};

class fake_playlist final : public fake_service<tessaphon::playlist_service_defaults> {
public:
    std::int32_t playlist_total() override { return total; }
    std::int32_t playlist_number() override { return number; }
    std::int32_t total = 0;
    std::int32_t number = 0;
};

class fake_formatter final : public fake_service<tessaphon::title_formatter_defaults> {
public:
    explicit fake_formatter(fake_host& host) : dummy(host) {}
    tessaphon::track_handle* handle_for(tessaphon::track_location* location) override;

    fake_track dummy;
    std::string last_path;
    std::int32_t last_subsong = -1;
};

struct console_line {
    std::int32_t severity;
    std::string message;
    std::string source;
};

class fake_console final : public fake_service<tessaphon::log_service> {
public:
    void log(std::int32_t severity, const char* message, const char* source) override
    {
        lines.push_back({severity, message ? message : "", source ? source : ""});
    }
    std::vector<console_line> lines;
};

class fake_setting_base {
public:
    std::vector<tessaphon::setting_watch*> watchers;
    std::vector<bool> flags;
};

class fake_text_setting final : public fake_service<tessaphon::host_setting_defaults<tessaphon::host_setting_text>>,
                                public fake_setting_base {
public:
    fake_text_setting(std::string n, std::string v) : setting_name(std::move(n)), value(std::move(v)) {}
    const char* name() override { return setting_name.c_str(); }
    bool is_available() override { return true; }
    const tessaphon::guid* type(tessaphon::guid* out) override
    {
        *out = tessaphon::host_setting_text_type;
        return out;
    }
    void watch(tessaphon::setting_watch* w, bool flag) override
    {
        watchers.push_back(w);
        flags.push_back(flag);
    }
    void unwatch(tessaphon::setting_watch* w) override;
    void get_text(tessaphon::text_buffer* out) override { out->set(value.c_str(), tessaphon::no_limit); }
    // Changes the value and tells every watcher, as the host does.
    void change(const std::string& v);

    std::string setting_name;
    std::string value;
};

class fake_int_setting final : public fake_service<tessaphon::host_setting_defaults<tessaphon::host_setting_int>>,
                               public fake_setting_base {
public:
    fake_int_setting(std::string n, std::int32_t v) : setting_name(std::move(n)), value(v) {}
    const char* name() override { return setting_name.c_str(); }
    bool is_available() override { return true; }
    const tessaphon::guid* type(tessaphon::guid* out) override
    {
        *out = tessaphon::host_setting_int_type;
        return out;
    }
    void watch(tessaphon::setting_watch* w, bool flag) override
    {
        watchers.push_back(w);
        flags.push_back(flag);
    }
    void unwatch(tessaphon::setting_watch* w) override;
    std::int32_t get_int() override { return value; }
    void change(std::int32_t v);

    std::string setting_name;
    std::int32_t value;
};

// Which services the host offers; a test switches some off to play a host without them.
struct host_offer {
    bool playback = true;
    bool playlist = true;
    bool formatter = true;
    bool console = true;
    bool settings = true;
};

class fake_host final : public tessaphon::host_callback_defaults {
public:
    fake_host();
    tessaphon::service_object* enumerate_instances(const tessaphon::guid* cls, std::int32_t index) override;
    tessaphon::window get_main_window() override { return nullptr; }

    host_offer offer;
    fake_playback player;
    fake_playlist list;
    fake_formatter titles;
    fake_console console;
    fake_text_setting flow_control{"CORE/Playback flow control", "Default"};
    fake_int_setting stop_after_current{"CORE/Stop after current", 0};
    // Every format_title call fails while set.
    bool formatting_fails = false;
    // Extra fields of the last format_title call.
    field_entries last_fields;
    std::string last_script;
};

} // namespace engine_test

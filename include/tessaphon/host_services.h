#pragma once
// The host's services and objects as the component calls them. Slots the component never calls
// are declared reservedN so that the counting stays visible. All calls on the host's main thread.
#include <cstdint>

#include "frame/guid.h"
#include "frame/service.h"
#include "text/text_interface.h"

namespace tessaphon {

class track_info;
class track_location;

// A track as the host knows it. Not a service: its own table, its own counting.
class track_handle {
public:
    virtual void add_ref() = 0;
    virtual void release() = 0;
    virtual void reserved3() = 0;
    // The track's information (called with 0), or null; read it between begin/end_info_read.
    virtual track_info* info(std::int32_t which) = 0;
    virtual void reserved5() = 0;
    virtual void reserved6() = 0;
    // Formats `script` for this track into `out`, with the extra fields (entries name=value\0,
    // then one more \0) available as %_name%. Non-zero on success.
    virtual std::int32_t format_title(text_buffer* out, const char* script, const char* extra_fields) = 0;
    virtual void reserved8() = 0;
    virtual void reserved9() = 0;
    virtual void reserved10() = 0;
    virtual void reserved11() = 0;
    virtual void reserved12() = 0;
    virtual void begin_info_read() = 0;
    virtual void reserved14() = 0;
    virtual void end_info_read() = 0;

protected:
    ~track_handle() = default;
};

class track_info {
public:
    virtual void reserved1() = 0;
    virtual void reserved2() = 0;
    virtual void reserved3() = 0;
    virtual void reserved4() = 0;
    virtual void reserved5() = 0;
    virtual void reserved6() = 0;
    virtual void reserved7() = 0;
    virtual void reserved8() = 0;
    virtual void reserved9() = 0;
    virtual void reserved10() = 0;
    virtual void reserved11() = 0;
    virtual void reserved12() = 0;
    virtual void reserved13() = 0;
    virtual void reserved14() = 0;
    virtual void reserved15() = 0;
    virtual void reserved16() = 0;
    virtual void reserved17() = 0;
    virtual void reserved18() = 0;
    virtual void reserved19() = 0;
    virtual void reserved20() = 0;
    virtual void reserved21() = 0;
    // Length in seconds.
    virtual double length() = 0;

protected:
    ~track_info() = default;
};

// A track location (path and subsong) that the component implements for the title formatter.
// The formatter reads it during handle_for() only.
class track_location {
public:
    virtual const char* get_path() = 0;
    virtual void set_path(const char* path) = 0;
    virtual std::int32_t get_subsong() = 0;
    virtual void set_subsong(std::int32_t subsong) = 0;
    // The component's locations live on its stack; this never frees them.
    virtual void destroy() = 0;

protected:
    ~track_location() = default;
};

// Instance 0, found once and kept.
class playback_service : public service_object {
public:
    // The now-playing track with one reference for the caller, or null.
    virtual track_handle* now_playing() = 0;
    virtual void reserved5() = 0;
    virtual void reserved6() = 0;
    virtual void reserved7() = 0;
    // True while a track is playing, also while paused.
    virtual bool is_playing() = 0;
    virtual bool is_paused() = 0;
    virtual void reserved10() = 0;
    virtual void reserved11() = 0;
    virtual void reserved12() = 0;
    virtual void reserved13() = 0;
    virtual void reserved14() = 0;
    virtual void reserved15() = 0;
    // Hundredths of a decibel, -10000..0.
    virtual std::int32_t volume() = 0;
    virtual void reserved17() = 0;
    virtual void reserved18() = 0;
    virtual void reserved19() = 0;
    virtual void reserved20() = 0;
    virtual void reserved21() = 0;
    virtual void reserved22() = 0;
    // Seconds into the current track.
    virtual double position() = 0;

protected:
    ~playback_service() = default;
};

// Instance 0, found once and kept.
class playlist_service : public service_object {
public:
    virtual std::int32_t playlist_total() = 0;
    virtual void reserved5() = 0;
    virtual void reserved6() = 0;
    virtual void reserved7() = 0;
    virtual void reserved8() = 0;
    virtual std::int32_t playlist_number() = 0;

protected:
    ~playlist_service() = default;
};

// Instance 0, found once and kept.
class title_formatter : public service_object {
public:
    virtual void reserved4() = 0;
    virtual void reserved5() = 0;
    virtual void reserved6() = 0;
    virtual void reserved7() = 0;
    virtual void reserved8() = 0;
    virtual void reserved9() = 0;
    virtual void reserved10() = 0;
    virtual void reserved11() = 0;
    // A handle for the location, with one reference for the caller; never null.
    virtual track_handle* handle_for(track_location* location) = 0;

protected:
    ~title_formatter() = default;
};

// The host's console. Found anew for every message and released after it.
class log_service : public service_object {
public:
    // severity 2 or 3; message and source are UTF-8.
    virtual void log(std::int32_t severity, const char* message, const char* source) = 0;

protected:
    ~log_service() = default;
};

// Every instance is told when a modeless window opens and closes, so the host can route its
// dialog messages.
class dialog_tracker : public service_object {
public:
    virtual void add_window(window handle) = 0;
    virtual void remove_window(window handle) = 0;

protected:
    ~dialog_tracker() = default;
};

// Handed to a host setting's watch(); its one slot is called on every change of the value.
class setting_watch {
public:
    virtual void on_change(void* ignored) = 0;

protected:
    ~setting_watch() = default;
};

// One of the host's own settings. Text and integer kinds share the table up to slot 12; slot 13
// reads the value in the kind's own way, so callers check type() before calling it.
class host_setting : public service_object {
public:
    virtual const char* name() = 0;
    virtual bool is_available() = 0;
    virtual void reserved6() = 0;
    virtual void reserved7() = 0;
    virtual void reserved8() = 0;
    // Fills `out` with the kind's GUID and returns it.
    virtual const guid* type(guid* out) = 0;
    // The watch stays registered until unwatch(); the host does not own it.
    virtual void watch(setting_watch* watcher, bool flag) = 0;
    virtual void unwatch(setting_watch* watcher) = 0;
    virtual void reserved12() = 0;

protected:
    ~host_setting() = default;
};

class host_setting_text : public host_setting {
public:
    virtual void get_text(text_buffer* out) = 0;

protected:
    ~host_setting_text() = default;
};

class host_setting_int : public host_setting {
public:
    virtual std::int32_t get_int() = 0;

protected:
    ~host_setting_int() = default;
};

} // namespace tessaphon

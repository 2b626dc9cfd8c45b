#pragma once
// Finding the host's services. Playback, playlist and the title formatter are found once and
// kept; everything else is found for each use and released by the caller.
#include <cstdint>

#include "tessaphon/guids.h"
#include "tessaphon/host_services.h"

namespace scribbet {

// Walks the host's instances of one class, 0-based. The caller releases what it receives.
class service_enumerator {
public:
    explicit service_enumerator(const tessaphon::guid& cls) : cls_(cls) {}
    tessaphon::service_object* next();

private:
    tessaphon::guid cls_;
    std::int32_t index_ = 0;
};

// Instance 0 of the class with one reference, or none.
tessaphon::service_object* find_service(const tessaphon::guid& cls);

// Kept for the life of the library once found; none while the host offers none.
tessaphon::playback_service* playback();
tessaphon::playlist_service* playlist();
tessaphon::title_formatter* formatter();

// Sends one message to the console (found anew, released after); dropped without a console.
void log_message(std::int32_t severity, const char* message, const char* source);

// Calls every dialog tracker with the window, releasing each after.
void track_dialog(tessaphon::window handle, bool opened);

// The first available host setting of the type whose name matches case-insensitively, with its
// reference; every other instance looked at is released. None when there is no such setting.
tessaphon::host_setting* find_host_setting(const tessaphon::guid& type, const char* name);
// Value of a text setting into `out`; `out` unchanged when not found.
void read_host_setting_text(const char* name, tessaphon::text_buffer& out);
// Value of an integer setting; 0 when not found.
std::int32_t read_host_setting_int(const char* name);

// Drops the kept services (tests that swap hosts call this).
void forget_host_services();

} // namespace scribbet

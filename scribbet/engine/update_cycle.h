#pragma once
// When the file is written and with which text: events, the two host-setting watches, the timer.
#include <cstdint>

#include "frame/registry.h"
#include "platform.h"
#include "tessaphon/guid.h"
#include "tessaphon/host_setting.h"
#include "tessaphon/playback_events.h"
#include "tessaphon/start_stop_service.h"
#include "text/text_buffer.h"

namespace scribbet {

void refresh_output(std::int32_t only_if_changed);
void commit_output(std::int32_t only_if_changed);
// Puts the stopped-state text into output_text; false when there is none to write (the stopped
// script is to be formatted, but the host offers no title formatter).
bool make_stopped_text();

void start_timer();
void stop_timer();
void restart_timer();
void SYSTEM_CALLBACK timer_callback(void* window, std::uint32_t message, std::uintptr_t id, std::uint32_t time);
// Identifier of the running update timer, 0 when none runs.
std::uintptr_t current_timer_id();

class host_setting_watch;

// The start/stop service that attaches a watch when the host starts and detaches it at shut-down.
class watch_hook final : public counted<tessaphon::start_stop_service> {
public:
    explicit watch_hook(host_setting_watch* watch);
    void on_start() noexcept override;
    void on_shutdown() noexcept override;
    // At unload the host must no longer reach the watch through a stale entry.
    void disarm() { watch_ = nullptr; }
    service_pointer_entry* entry = nullptr;

private:
    host_setting_watch* watch_;
};

// Follows one host setting and runs its reaction on every change.
class host_setting_watch final : public tessaphon::setting_watch {
public:
    host_setting_watch(const char* name, const tessaphon::guid& type, void (*reaction)());
    ~host_setting_watch();
    host_setting_watch(const host_setting_watch&) = delete;
    host_setting_watch& operator=(const host_setting_watch&) = delete;

    void on_change(void* ignored) noexcept override;
    void attach();
    void detach();
    watch_hook* hook() const { return hook_; }
    // Lets go of the host setting held (a test that replaces its host calls this).
    void forget_setting() { setting_ = nullptr; }

private:
    void (*reaction_)();
    tessaphon::host_setting* setting_ = nullptr;
    heap_text name_;
    watch_hook* hook_ = nullptr;
    bool register_flag_ = true;
    tessaphon::guid type_;
};

void on_flow_control_change();
void on_stop_after_current_change();

class startup_shutdown_object final : public counted<tessaphon::start_stop_service> {
public:
    void on_start() noexcept override;
    void on_shutdown() noexcept override;
};

class playback_events_object final : public counted<tessaphon::playback_events> {
public:
    void reserved4() noexcept override {}
    void on_new_track(tessaphon::track_handle* track) noexcept override;
    void on_stop(std::int32_t reason) noexcept override;
    void reserved7(double) noexcept override {}
    void on_pause_change(std::int32_t paused) noexcept override;
    void on_metadata_edit(tessaphon::track_handle* track) noexcept override;
    void reserved10(double) noexcept override {}
    void on_volume_change(std::int32_t volume) noexcept override;
};

extern host_setting_watch flow_control_watch;
extern host_setting_watch stop_after_current_watch;

} // namespace scribbet

#pragma once
// The services the component registers, as the host calls them. Every call on the host's main
// thread; every object lives from library load to unload.
#include <cstdint>

#include "frame/host_services.h"
#include "frame/service.h"
#include "text/text_interface.h"

namespace tessaphon {

class component_info : public service_object {
public:
    // Each sets the host text to a whole zero-terminated text.
    virtual void get_module_name(text_buffer* out) = 0;
    virtual void get_name(text_buffer* out) = 0;
    virtual void get_version(text_buffer* out) = 0;
    virtual void get_about(text_buffer* out) = 0;

protected:
    ~component_info() = default;
};

// Started once after the settings are loaded, stopped once before shut-down.
class start_stop_service : public service_object {
public:
    virtual void on_start() = 0;
    virtual void on_shutdown() = 0;

protected:
    ~start_stop_service() = default;
};

class playback_events : public service_object {
public:
    virtual void reserved4() = 0;
    // The handle stays the host's; the component does not keep it.
    virtual void on_new_track(track_handle* track) = 0;
    // 0 user, 1 end of playlist, 2 new track requested.
    virtual void on_stop(std::int32_t reason) = 0;
    virtual void reserved7(double value) = 0;
    virtual void on_pause_change(std::int32_t paused) = 0;
    virtual void on_metadata_edit(track_handle* track) = 0;
    virtual void reserved10(double value) = 0;
    virtual void on_volume_change(std::int32_t volume) = 0;

protected:
    ~playback_events() = default;
};

class prefs_page : public service_object {
public:
    // Creates the page as a child of `parent`, initialised but hidden; null on failure.
    virtual window create_page(window parent) = 0;
    virtual const char* page_name() = 0;
    virtual const char* parent_page_name() = 0;

protected:
    ~prefs_page() = default;
};

class menu_command : public service_object {
public:
    virtual std::int32_t reserved4(std::int32_t unused) = 0;
    virtual std::int32_t reserved5() = 0;
    virtual std::int32_t command_count() = 0;
    // "Submenu/Command" for a valid index, else null. Static text.
    virtual const char* command_path_at(std::int32_t index) = 0;
    virtual bool copy_command_path(std::int32_t index, void* unused1, text_buffer* out, void* unused2) = 0;
    virtual void run_command(std::int32_t index, void* unused1, void* unused2) = 0;
    virtual bool command_flag(std::int32_t index, void* unused1, void* unused2) = 0;
    virtual void run_command_at(std::int32_t index) = 0;
    virtual bool command_flag_at(std::int32_t index) = 0;
    virtual bool single_command_flag() = 0;
    virtual const char* single_command_path() = 0;
    virtual void run_single_command() = 0;

protected:
    ~menu_command() = default;
};

} // namespace tessaphon

#pragma once
// Where the host enters the component: one base per table the component implements. Each slot of
// the table is final here and does two things, marks the call (keep_loaded.h) and hands it to the
// component's own function for it, so no entry can forget the mark and the library's reference
// never goes back under a call that is still running. The component's objects derive from these
// and write only those functions.
#include <cstdint>

#include "frame/keep_loaded.h"
#include "frame/registry.h"
#include "tessaphon/component_info_service.h"
#include "tessaphon/host_link.h"
#include "tessaphon/host_setting.h"
#include "tessaphon/menu_command_service.h"
#include "tessaphon/playback_events.h"
#include "tessaphon/prefs_page_service.h"
#include "tessaphon/start_stop_service.h"

namespace scribbet {

class start_stop_entry : public counted<tessaphon::start_stop_service>, public marks_host_calls {
public:
    void on_start() noexcept final
    {
        host_call in;
        start();
    }
    void on_shutdown() noexcept final
    {
        host_call in;
        shut_down();
    }

protected:
    start_stop_entry() = default;
    ~start_stop_entry() = default;
    virtual void start() = 0;
    virtual void shut_down() = 0;
};

// The three unnamed events keep doing nothing.
class playback_events_entry : public counted<tessaphon::playback_events_defaults>, public marks_host_calls {
public:
    void on_new_track(tessaphon::track_handle* track) noexcept final
    {
        host_call in;
        new_track(track);
    }
    void on_stop(std::int32_t reason) noexcept final
    {
        host_call in;
        stopped(reason);
    }
    void on_pause_change(std::int32_t paused) noexcept final
    {
        host_call in;
        pause_changed(paused);
    }
    void on_metadata_edit(tessaphon::track_handle* track) noexcept final
    {
        host_call in;
        metadata_edited(track);
    }
    void on_volume_change(std::int32_t volume) noexcept final
    {
        host_call in;
        volume_changed(volume);
    }

protected:
    playback_events_entry() = default;
    ~playback_events_entry() = default;
    virtual void new_track(tessaphon::track_handle* track) = 0;
    virtual void stopped(std::int32_t reason) = 0;
    virtual void pause_changed(std::int32_t paused) = 0;
    virtual void metadata_edited(tessaphon::track_handle* track) = 0;
    virtual void volume_changed(std::int32_t volume) = 0;
};

class menu_command_entry : public counted<tessaphon::menu_command>, public marks_host_calls {
public:
    std::int32_t reserved4(std::int32_t unused) noexcept final
    {
        host_call in;
        return first_reserved(unused);
    }
    std::int32_t reserved5() noexcept final
    {
        host_call in;
        return second_reserved();
    }
    std::int32_t command_count() noexcept final
    {
        host_call in;
        return count();
    }
    const char* command_path_at(std::int32_t index) noexcept final
    {
        host_call in;
        return path_at(index);
    }
    bool copy_command_path(std::int32_t index, void*, tessaphon::text_buffer* out, void*) noexcept final
    {
        host_call in;
        return copy_path(index, out);
    }
    void run_command(std::int32_t index, void*, void*) noexcept final
    {
        host_call in;
        run(index);
    }
    bool command_flag(std::int32_t index, void*, void*) noexcept final
    {
        host_call in;
        return flag(index);
    }
    void run_command_at(std::int32_t index) noexcept final
    {
        host_call in;
        run_at(index);
    }
    bool command_flag_at(std::int32_t index) noexcept final
    {
        host_call in;
        return flag_at(index);
    }
    bool single_command_flag() noexcept final
    {
        host_call in;
        return single_flag();
    }
    const char* single_command_path() noexcept final
    {
        host_call in;
        return single_path();
    }
    void run_single_command() noexcept final
    {
        host_call in;
        run_single();
    }

protected:
    menu_command_entry() = default;
    ~menu_command_entry() = default;
    // The two slots the host leaves unnamed answer 0 unless a command says otherwise.
    virtual std::int32_t first_reserved(std::int32_t) { return 0; }
    virtual std::int32_t second_reserved() { return 0; }
    virtual std::int32_t count() = 0;
    virtual const char* path_at(std::int32_t index) = 0;
    virtual bool copy_path(std::int32_t index, tessaphon::text_buffer* out) = 0;
    virtual void run(std::int32_t index) = 0;
    virtual bool flag(std::int32_t index) = 0;
    virtual void run_at(std::int32_t index) = 0;
    virtual bool flag_at(std::int32_t index) = 0;
    virtual bool single_flag() = 0;
    virtual const char* single_path() = 0;
    virtual void run_single() = 0;
};

class prefs_page_entry : public counted<tessaphon::prefs_page>, public marks_host_calls {
public:
    tessaphon::window create_page(tessaphon::window parent) noexcept final
    {
        host_call in;
        return make_page(parent);
    }
    const char* page_name() noexcept final
    {
        host_call in;
        return name();
    }
    const char* parent_page_name() noexcept final
    {
        host_call in;
        return parent_name();
    }

protected:
    prefs_page_entry() = default;
    ~prefs_page_entry() = default;
    virtual tessaphon::window make_page(tessaphon::window parent) = 0;
    virtual const char* name() = 0;
    virtual const char* parent_name() = 0;
};

class component_info_entry : public counted<tessaphon::component_info>, public marks_host_calls {
public:
    void get_module_name(tessaphon::text_buffer* out) noexcept final
    {
        host_call in;
        module_name_into(out);
    }
    void get_name(tessaphon::text_buffer* out) noexcept final
    {
        host_call in;
        name_into(out);
    }
    void get_version(tessaphon::text_buffer* out) noexcept final
    {
        host_call in;
        version_into(out);
    }
    void get_about(tessaphon::text_buffer* out) noexcept final
    {
        host_call in;
        about_into(out);
    }

protected:
    component_info_entry() = default;
    ~component_info_entry() = default;
    virtual void module_name_into(tessaphon::text_buffer* out) = 0;
    virtual void name_into(tessaphon::text_buffer* out) = 0;
    virtual void version_into(tessaphon::text_buffer* out) = 0;
    virtual void about_into(tessaphon::text_buffer* out) = 0;
};

class host_link_entry : public tessaphon::host_link, public marks_host_calls {
public:
    std::int32_t interface_version() noexcept final
    {
        host_call in;
        return version();
    }
    tessaphon::service_entry* get_services() noexcept final
    {
        host_call in;
        return services();
    }
    void save_settings(tessaphon::settings_writer* writer) noexcept final
    {
        host_call in;
        save(writer);
    }
    void load_settings(const void* bytes, std::int32_t length) noexcept final
    {
        host_call in;
        load(bytes, length);
    }
    void reset_settings() noexcept final
    {
        host_call in;
        reset();
    }
    void set_module_names(const char* first, const char* second) noexcept final
    {
        host_call in;
        name_module(first, second);
    }
    void set_host_flag(bool flag) noexcept final
    {
        host_call in;
        take_host_flag(flag);
    }

protected:
    host_link_entry() = default;
    ~host_link_entry() = default;
    virtual std::int32_t version() = 0;
    virtual tessaphon::service_entry* services() = 0;
    virtual void save(tessaphon::settings_writer* writer) = 0;
    virtual void load(const void* bytes, std::int32_t length) = 0;
    virtual void reset() = 0;
    virtual void name_module(const char* first, const char* second) = 0;
    virtual void take_host_flag(bool flag) = 0;
};

// A watch the host calls on every change of its setting. The host calls it whether or not it still
// has the library, for as long as the watch holds it: a call through something that holds the
// library, not a host call.
class setting_watch_entry : public tessaphon::setting_watch, public marks_host_calls {
public:
    void on_change(void* ignored) noexcept final
    {
        library_call in;
        changed(ignored);
    }

protected:
    setting_watch_entry() = default;
    ~setting_watch_entry() = default;
    virtual void changed(void* ignored) = 0;
};

} // namespace scribbet

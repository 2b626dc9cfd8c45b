#pragma once
// The two host settings the component follows: each watch is attached when the host starts the
// component's services and detached at shut-down, and runs its reaction on every change.
#include <cstdint>

#include "frame/host_entries.h"
#include "tessaphon/guid.h"
#include "tessaphon/host_setting.h"
#include "text/text_buffer.h"

namespace scribbet {

class host_setting_watch;

// The start/stop service that attaches a watch when the host starts and detaches it at shut-down.
class watch_hook final : public start_stop_entry {
public:
    explicit watch_hook(host_setting_watch* watch);
    // At unload the host must no longer reach the watch through a stale entry.
    void disarm() { watch_ = nullptr; }
    service_pointer_entry* entry = nullptr;

private:
    void start() override;
    void shut_down() override;

    host_setting_watch* watch_;
};

// Follows one host setting and runs its reaction on every change.
class host_setting_watch final : public setting_watch_entry {
public:
    host_setting_watch(const char* name, const tessaphon::guid& type, void (*reaction)());
    ~host_setting_watch();
    host_setting_watch(const host_setting_watch&) = delete;
    host_setting_watch& operator=(const host_setting_watch&) = delete;

    void attach();
    void detach();
    watch_hook* hook() const { return hook_; }
    // Lets go of the host setting held, and of the library with it (a test that replaces its host
    // calls this).
    void forget_setting();
    // The setting's value as a lookup by name would give it. While the watch is attached the host
    // tells it of every change, so the setting it found stays the one to ask and no search is
    // made; otherwise the host's settings are searched by name, as each read did before.
    void read_text(tessaphon::text_buffer& out);
    std::int32_t read_int();

private:
    void changed(void* ignored) override;

    void (*reaction_)();
    tessaphon::host_setting* setting_ = nullptr;
    heap_text name_;
    watch_hook* hook_ = nullptr;
    bool register_flag_ = true;
    // Taken while the host has the watch: it calls the watch until told to stop, whether or not
    // it still has the library.
    library_hold watched_;
    tessaphon::guid type_;
};

void on_flow_control_change();
void on_stop_after_current_change();

extern host_setting_watch flow_control_watch;
extern host_setting_watch stop_after_current_watch;

} // namespace scribbet

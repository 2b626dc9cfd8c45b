#include "engine/host_setting_watch.h"

#include "engine/update_cycle.h"
#include "frame/host_lookup.h"
#include "settings/component_settings.h"
#include "tessaphon/guids.h"
#include "text/heap_object.h"

namespace scribbet {

watch_hook::watch_hook(host_setting_watch* watch) : watch_(watch)
{
    entry = heap_new<service_pointer_entry>(tessaphon::start_stop_class, this);
    set_owner(entry);
}

void watch_hook::start()
{
    if (watch_ != nullptr)
        watch_->attach();
}

void watch_hook::shut_down()
{
    if (watch_ != nullptr)
        watch_->detach();
}

host_setting_watch::host_setting_watch(const char* name, const tessaphon::guid& type, void (*reaction)())
    : reaction_(reaction), type_(type)
{
    name_.assign(name, no_limit);
    hook_ = heap_new<watch_hook>(this);
    // A hook the host cannot reach is no hook: the watch then never looks for its setting.
    if (hook_ != nullptr && hook_->entry == nullptr) {
        heap_delete(hook_);
        hook_ = nullptr;
    }
}

host_setting_watch::~host_setting_watch()
{
    if (hook_ == nullptr)
        return;
    hook_->disarm();
    heap_delete(hook_->entry);
    heap_delete(hook_);
    hook_ = nullptr;
}

void host_setting_watch::changed(void*)
{
    if (reaction_ != nullptr)
        reaction_();
}

void host_setting_watch::attach()
{
    if (setting_ == nullptr && name_.get()[0] != 0)
        setting_ = find_host_setting(type_, name_.get());
    // The reference from the lookup is kept for as long as the library is loaded.
    if (setting_ == nullptr)
        return;
    setting_->watch(this, register_flag_);
    watched_.take();
}

void host_setting_watch::detach()
{
    if (setting_ == nullptr)
        return;
    setting_->unwatch(this);
    watched_.give_back();
}

void host_setting_watch::forget_setting()
{
    setting_ = nullptr;
    watched_.give_back();
}

void host_setting_watch::read_text(tessaphon::text_buffer& out)
{
    if (watched_.taken() && setting_ != nullptr && type_ == tessaphon::host_setting_text_type &&
        setting_->is_available()) {
        static_cast<tessaphon::host_setting_text*>(setting_)->get_text(&out);
        return;
    }
    read_host_setting_text(name_.get(), out);
}

std::int32_t host_setting_watch::read_int()
{
    if (watched_.taken() && setting_ != nullptr && type_ == tessaphon::host_setting_int_type &&
        setting_->is_available())
        return static_cast<tessaphon::host_setting_int*>(setting_)->get_int();
    return read_host_setting_int(name_.get());
}

void on_flow_control_change()
{
    if (settings::plugin_on && settings::on_flow_change)
        refresh_output(0);
}

void on_stop_after_current_change()
{
    if (settings::plugin_on && settings::on_sac_change)
        refresh_output(0);
}

} // namespace scribbet

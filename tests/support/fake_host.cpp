#include "fake_host.h"

#include <algorithm>
#include <cstring>

namespace engine_test {

field_entries parse_field_list(const char* list)
{
    field_entries out;
    for (const char* p = list; p != nullptr && *p != 0; p += std::strlen(p) + 1) {
        std::string entry(p);
        std::size_t eq = entry.find('=');
        out.emplace_back(entry.substr(0, eq), eq == std::string::npos ? "" : entry.substr(eq + 1));
    }
    return out;
}

std::string expand_fields(const std::string& script, const field_entries& fields)
{
    std::string out;
    std::size_t i = 0;
    while (i < script.size()) {
        std::size_t close = script.find('%', i + 1);
        if (script.compare(i, 2, "%_") == 0 && close != std::string::npos) {
            std::string name = script.substr(i + 2, close - i - 2);
            for (const auto& field : fields)
                if (field.first == name)
                    out += field.second;
            i = close + 1;
            continue;
        }
        out += script[i++];
    }
    return out;
}

std::int32_t fake_track::format_title(tessaphon::text_buffer* out, const char* script, const char* extra_fields)
{
    host_.last_fields = parse_field_list(extra_fields);
    host_.last_script = script != nullptr ? script : "";
    if (host_.formatting_fails) {
        out->set("half-formatted", tessaphon::no_limit);
        return 0;
    }
    // %_path% is the host's own field, the track's location.
    std::string script_text = host_.last_script;
    for (std::size_t at; (at = script_text.find("%_path%")) != std::string::npos;)
        script_text.replace(at, 7, path);
    std::string text = expand_fields(script_text, host_.last_fields);
    // %title% stands for the track's own tags.
    for (std::size_t at; (at = text.find("%title%")) != std::string::npos;)
        text.replace(at, 7, title);
    out->set(text.c_str(), tessaphon::no_limit);
    return 1;
}

tessaphon::track_handle* fake_playback::now_playing()
{
    if (now == nullptr)
        return nullptr;
    now->add_ref();
    return now;
}

tessaphon::track_handle* fake_formatter::handle_for(tessaphon::track_location* location)
{
    last_path = location->get_path() != nullptr ? location->get_path() : "(null)";
    last_subsong = location->get_subsong();
    dummy.add_ref();
    return &dummy;
}

namespace {
void drop_watcher(fake_setting_base& setting, tessaphon::setting_watch* w)
{
    for (std::size_t i = 0; i < setting.watchers.size(); ++i)
        if (setting.watchers[i] == w) {
            setting.watchers.erase(setting.watchers.begin() + static_cast<std::ptrdiff_t>(i));
            setting.flags.erase(setting.flags.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

void tell_watchers(fake_setting_base& setting)
{
    std::vector<tessaphon::setting_watch*> copy = setting.watchers;
    for (tessaphon::setting_watch* w : copy)
        w->on_change(nullptr);
}
} // namespace

void fake_text_setting::unwatch(tessaphon::setting_watch* w)
{
    drop_watcher(*this, w);
}
void fake_int_setting::unwatch(tessaphon::setting_watch* w)
{
    drop_watcher(*this, w);
}

void fake_text_setting::change(const std::string& v)
{
    value = v;
    tell_watchers(*this);
}

void fake_int_setting::change(std::int32_t v)
{
    value = v;
    tell_watchers(*this);
}

fake_host::fake_host() : titles(*this) {}

tessaphon::service_object* fake_host::enumerate_instances(const tessaphon::guid* cls, std::int32_t index)
{
    tessaphon::service_object* found = nullptr;
    if (index == 0) {
        if (*cls == tessaphon::playback_service_class && offer.playback)
            found = &player;
        else if (*cls == tessaphon::playlist_service_class && offer.playlist)
            found = &list;
        else if (*cls == tessaphon::title_formatter_class && offer.formatter)
            found = &titles;
        else if (*cls == tessaphon::log_service_class && offer.console)
            found = &console;
    }
    if (*cls == tessaphon::host_setting_class && offer.settings) {
        if (index == 0)
            found = &flow_control;
        else if (index == 1)
            found = &stop_after_current;
    }
    if (found != nullptr)
        found->add_ref();
    return found;
}

} // namespace engine_test

#include "frame/host_lookup.h"

#include "frame/host_connection.h"
#include "text/conversions.h"

namespace scribbet {

namespace {
tessaphon::playback_service* kept_playback = nullptr;
tessaphon::playlist_service* kept_playlist = nullptr;
tessaphon::title_formatter* kept_formatter = nullptr;

template <class Service> Service* find_kept(Service*& kept, const tessaphon::guid& cls)
{
    if (kept == nullptr)
        kept = static_cast<Service*>(find_service(cls));
    return kept;
}
} // namespace

tessaphon::service_object* service_enumerator::next()
{
    tessaphon::host_callback* callback = host();
    if (callback == nullptr)
        return nullptr;
    return callback->enumerate_instances(&cls_, index_++);
}

tessaphon::service_object* find_service(const tessaphon::guid& cls)
{
    tessaphon::host_callback* callback = host();
    return callback != nullptr ? callback->enumerate_instances(&cls, 0) : nullptr;
}

tessaphon::playback_service* playback()
{
    return find_kept(kept_playback, tessaphon::playback_service_class);
}
tessaphon::playlist_service* playlist()
{
    return find_kept(kept_playlist, tessaphon::playlist_service_class);
}
tessaphon::title_formatter* formatter()
{
    return find_kept(kept_formatter, tessaphon::title_formatter_class);
}

void forget_host_services()
{
    kept_playback = nullptr;
    kept_playlist = nullptr;
    kept_formatter = nullptr;
}

void log_message(std::int32_t severity, const char* message, const char* source)
{
    auto* console = static_cast<tessaphon::log_service*>(find_service(tessaphon::log_service_class));
    if (console == nullptr)
        return;
    console->log(severity, message, source);
    console->release();
}

void track_dialog(tessaphon::window handle, bool opened)
{
    service_enumerator trackers(tessaphon::dialog_tracker_class);
    while (tessaphon::service_object* found = trackers.next()) {
        auto* tracker = static_cast<tessaphon::dialog_tracker*>(found);
        if (opened)
            tracker->add_window(handle);
        else
            tracker->remove_window(handle);
        tracker->release();
    }
}

tessaphon::host_setting* find_host_setting(const tessaphon::guid& type, const char* name)
{
    service_enumerator settings(tessaphon::host_setting_class);
    while (tessaphon::service_object* found = settings.next()) {
        auto* candidate = static_cast<tessaphon::host_setting*>(found);
        tessaphon::guid candidate_type{};
        const tessaphon::guid* reported = candidate->type(&candidate_type);
        if (reported != nullptr && *reported == type && candidate->is_available() &&
            utf8_compare_nocase(candidate->name(), name) == 0)
            return candidate;
        candidate->release();
    }
    return nullptr;
}

void read_host_setting_text(const char* name, tessaphon::text_buffer& out)
{
    auto* found =
        static_cast<tessaphon::host_setting_text*>(find_host_setting(tessaphon::host_setting_text_type, name));
    if (found == nullptr)
        return;
    found->get_text(&out);
    found->release();
}

std::int32_t read_host_setting_int(const char* name)
{
    auto* found = static_cast<tessaphon::host_setting_int*>(find_host_setting(tessaphon::host_setting_int_type, name));
    if (found == nullptr)
        return 0;
    std::int32_t value = found->get_int();
    found->release();
    return value;
}

} // namespace scribbet

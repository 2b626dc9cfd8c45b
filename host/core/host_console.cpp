/*
 * Collects console messages and hands them on. log() fills in the host's own source and passes to
 * add(), which stamps a missing time, echoes if asked, stores the entry and then calls the
 * listeners in the order they were added.
 */
#include "core/host_console.h"

#include <cstdio>
#include <ctime>

#ifdef _WIN32
#include <windows.h>
#endif

namespace tessaphon_host {

std::string local_time_text()
{
    char text[32];
#ifdef _WIN32
    SYSTEMTIME t;
    GetLocalTime(&t);
    std::snprintf(text, sizeof text, "%02u:%02u:%02u.%03u", t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
#else
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm parts{};
    localtime_r(&now.tv_sec, &parts);
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03ld", parts.tm_hour, parts.tm_min, parts.tm_sec,
                  now.tv_nsec / 1000000);
#endif
    return text;
}

void host_console::add(log_entry entry)
{
    if (entry.time.empty())
        entry.time = local_time_text();
    if (echo_) {
        std::printf("[%d] %s: %s\n", static_cast<int>(entry.severity), entry.source.c_str(), entry.message.c_str());
        std::fflush(stdout);
    }
    lines_.push_back(entry);
    // Listeners get a reference into `lines_`, valid only until the next message is added, so they
    // must copy what they keep.
    for (auto& listener : listeners_)
        listener(lines_.back());
}

void host_console::log(std::int32_t severity, std::string message)
{
    add({severity, std::move(message), host_console_source, {}});
}

// Searches the message text alone, case-sensitively, not the source or time.
bool host_console::contains(std::string_view piece) const
{
    for (const log_entry& e : lines_)
        if (e.message.find(piece) != std::string::npos)
            return true;
    return false;
}

} // namespace tessaphon_host

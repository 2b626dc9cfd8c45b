#pragma once
// The player's console: every message of the components and of the host itself, in order of
// arrival, each with its local time. The console window and the session runner listen to it.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/host_types.h"

namespace tessaphon_host {

// The host's own console messages: as a warning, under the host's name.
inline constexpr std::int32_t host_console_severity = 2;
inline constexpr const char* host_console_source = "tessaphon";

// The local time of day, "hh:mm:ss.mmm", as the console shows it.
std::string local_time_text();

class host_console {
public:
    // `echo`: every message also goes to stdout as it arrives.
    explicit host_console(bool echo) : echo_(echo) {}

    // A message as it came (the time is stamped here when it has none).
    void add(log_entry entry);
    // A message of the host itself, under the host's name. Severity as the component's: 2 a
    // warning, 3 an error, lower an information.
    void log(std::int32_t severity, std::string message);
    const std::vector<log_entry>& lines() const { return lines_; }
    bool contains(std::string_view piece) const;
    // Called after each message.
    void listen(std::function<void(const log_entry&)> listener) { listeners_.push_back(std::move(listener)); }

private:
    bool echo_;
    std::vector<log_entry> lines_;
    std::vector<std::function<void(const log_entry&)>> listeners_;
};

} // namespace tessaphon_host

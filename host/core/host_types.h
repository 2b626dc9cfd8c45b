#pragma once
// The test host's plain values: playlist entries, console lines, options, the playback-flow names
// and the reference report, shared by the application and its parts.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tessaphon/component_services.h"
#include "tessaphon/entry_point.h"
#include "tessaphon/guid.h"
#include "tessaphon/host_services.h"
#include "tessaphon/service_entry.h"

namespace tessaphon_host {

// One playlist entry.
struct track {
    std::string path;
    double length_seconds = 0;
    // Tag names are matched case-insensitively; the first of several equal names wins.
    std::vector<std::pair<std::string, std::string>> tags;
    std::int32_t subsong = 0;
};

// One console line, as the component (or the host itself) sent it.
struct log_entry {
    std::int32_t severity = 0;
    std::string message;
    std::string source;
    std::string time; // local time of arrival, "hh:mm:ss.mmm", set by the host
};

// An extra host-setting instance, offered before the two real ones so that a lookup has to walk
// past (and release) it. The defaults describe a harmless text setting nobody asks for.
struct host_setting_model {
    std::string name;
    tessaphon::guid type{}; // the text or integer kind, or anything else
    bool available = true;
    std::string text_value;     // answered by a text-kind slot 13
    std::int32_t int_value = 0; // answered by an integer-kind slot 13
};

struct host_options {
    // Folder of the settings files (one per component, "<module>.settings"); empty: none are read
    // or written, the stored block only lives in memory.
    std::string profile_dir;
    // Print the reference report when the host_app is destroyed.
    bool debug_refs = false;
    // Print every console message to stdout as it arrives.
    bool echo_console = true;
    // Offer the standard decoys: settings with the real names but the wrong kind, one that is not
    // available, and others with nearby names.
    bool decoy_settings = false;
    // Seed of the random playback orders, so a session repeats itself.
    std::uint32_t random_seed = 1;
    // How many dialog trackers the host offers (at least one). A component registers its windows
    // with every one; the first one's windows get the host's dialog keys and are closed at unload.
    int dialog_trackers = 1;
};

// Where the player is.
enum class play_state { stopped, playing, paused };

// The names of the two host settings and the values of the playback order.
inline constexpr const char* flow_control_name = tessaphon::flow_control_setting_name;
inline constexpr const char* stop_after_current_name = tessaphon::stop_after_current_setting_name;
inline constexpr const char* flow_default = "Default";
inline constexpr const char* flow_repeat_playlist = "Repeat (playlist)";
inline constexpr const char* flow_repeat_track = "Repeat (track)";
inline constexpr const char* flow_random = "Random";
inline constexpr const char* flow_shuffle = "Shuffle (tracks)";

// Stop reasons as the player raises them.
enum stop_reason : std::int32_t { stop_user = 0, stop_end_of_playlist = 1, stop_new_track = 2 };

// One object's references across the boundary. "kept" is one reference the component holds on
// purpose: on the playback, playlist and title-formatter services, and on each host setting a
// watch was registered with. Anything more is a leak.
struct reference_line {
    enum class verdict { balanced, kept, leaked, over_released };
    std::string object;           // e.g. "host setting \"CORE/Stop after current\"", "component playback_events"
    std::int64_t outstanding = 0; // handed out minus given back
    verdict status = verdict::balanced;
};

struct reference_report {
    std::vector<reference_line> lines; // every object that ever crossed, in first-seen order
    // Broken pairs the host noticed: a window removed that was never added, an unwatch without a
    // watch, an info read ended that was never begun, and the like.
    std::vector<std::string> problems;

    bool clean() const; // no leak, no over-release, no problem
    std::string text() const;
};

} // namespace tessaphon_host

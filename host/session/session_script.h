#pragma once
// A listening session as a script: the component's stored settings, the playlist, and the steps that
// drive the host after start. Parsing checks the whole file before anything runs, so a typo on the
// last line never leaves a half-played session behind.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessaphon_host::session {

// One `set` line: a value for the component's stored settings block.
struct setting_line {
    int line = 0;
    std::string key;
    bool is_text = false;
    std::int32_t number = 0;
    std::string text;
};

// One `track` line: a playlist entry.
struct track_line {
    int line = 0;
    std::string path;
    double length_seconds = 0;
    std::vector<std::pair<std::string, std::string>> tags; // in the order written
};

enum class step_kind {
    start,
    play, // number: playlist position from 1, or 0 for "whatever the player would play"
    pause,
    unpause,
    next,
    stop,
    seek,               // seconds
    volume,             // number: hundredths of a dB, 0 = full
    flow,               // text: the playback order's name
    stop_after_current, // number: 0 or 1
    edit_tag,           // number: playlist position; text: tag name; value: new value
    wait,               // number: milliseconds
    menu,               // text: command path
    show,
    expect_file,          // text: the whole decoded file
    expect_file_contains, // text: a piece of it
    expect_no_file,
    expect_console, // text: a piece of any console message so far
    quit,
};

struct step {
    int line = 0;       // 0 for the start and quit the parser adds itself
    std::string source; // the line as written, trimmed, for messages and headers
    step_kind kind = step_kind::start;
    std::int64_t number = 0;
    double seconds = 0;
    std::string text;
    std::string value;
    int output = 1; // show and the file expectations: 1 the main file, 2 to 9 an extra output
};

struct script {
    std::vector<setting_line> settings;
    std::vector<track_line> tracks;
    // Host-setting steps written before `start`, then `start`, the timed steps, `quit`, and any
    // expectations after it. Always holds exactly one start and one quit.
    std::vector<step> steps;
};

struct parse_result {
    bool ok = false;
    script value;
    // Every mistake of the file, one "<label>:<line>: <what>" a line, up to max_reported_mistakes;
    // empty when ok.
    std::string error;
    // Values the component will ignore or repair, "<label>:<line>: warning: <what>"; they do not
    // stop the session.
    std::vector<std::string> warnings;
};

inline constexpr int max_reported_mistakes = 20;

// `label` names the file in error messages.
parse_result parse_script(std::string_view text, std::string_view label);

// The component's stored settings: whether `key` exists, and whether it holds text. The keys of the
// extra outputs ("output2_file_name" to "output9_...") count.
bool is_known_setting(std::string_view key, bool* is_text);

// The extra outputs the component can keep besides the main file, numbered after it.
inline constexpr int first_extra_output = 2;
inline constexpr int last_extra_output = 9;
// The number of the extra output a key "output<N>_<name>" is about, and its name; 0 when the key is
// not shaped so (whether the name is one of an output's settings is another question).
int extra_output_of(std::string_view key, std::string_view* name);

// The host's copy of the component's settings, for the test that holds it to the component.
struct known_setting {
    std::string_view key;
    bool is_text;
};
std::vector<known_setting> known_settings();
// One extra output's settings, by name without the "output<N>_" of their keys.
std::vector<known_setting> extra_output_settings();

// Stored values the component does not keep as written (its preferences page repairs them), with
// what happens to one outside them.
struct value_range {
    std::string_view key;
    std::int32_t low;
    std::int32_t high;
    std::string_view consequence;
};
std::vector<value_range> repaired_ranges();

} // namespace tessaphon_host::session

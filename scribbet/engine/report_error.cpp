#include "engine/report_error.h"

#include "frame/host_connection.h"
#include "frame/host_lookup.h"
#include "settings/component_settings.h"
#include "text/format_message.h"

namespace scribbet {

namespace {

struct error_row {
    const char* message;
    std::int32_t severity;
};

// Indexed by error_code - 1. The texts are what users have seen in their consoles for years, typos and
// all; scripts that watch the console match them.
const error_row error_table[] = {
    {"error %i - could not open file %s for writing! file may be in use by some program, or path may be invalid", 2},
    {"error %i - hmm.. it seems there was some kind of internal conflict... :/ file appears to already have been "
     "opened by this plugin.",
     2},
    {"error %i - failed to retrieve playback position data from playback core, is this a http stream? Some "
     "playback special fields unavailable.",
     2},
    {"error %i - current file has different encoding to that set in preferences. quillet has appended to the text "
     "file using file's current encoding.",
     2},
    {"error %i - quillet first run. please configure quillet in preferences, otherwise it will write to the default "
     "file.",
     3},
    {"error %i - internal error, formatting of track title failed, file not written.", 3},
};

constexpr std::int32_t error_count = static_cast<std::int32_t>(sizeof error_table / sizeof error_table[0]);

// Indexed by note_code.
const char* const note_table[] = {
    ("note - %s was held open by another program for more than 2 seconds, so it was written in place; a reader may "
     "have found it empty once."),
    "note - could not remove %s, a new file of the one-step replace left beside the output file; it may be deleted.",
    "note - %s is larger than 16 MB, so it is not copied as the cover; the placeholder is shown instead.",
};

} // namespace

void report_error(error_code error, const char* path)
{
    auto code = static_cast<std::int32_t>(error);
    if (code < 1 || code > error_count)
        return;
    const error_row& row = error_table[code - 1];
    text_buffer message;
    format_message(message, row.message, {code, path});

    // The first failed open of a profile goes out loudly, once; later ones quietly.
    bool loud_open_failure = error == error_code::open_failed && settings::show_error.get() != 0;
    std::int32_t severity = loud_open_failure ? 3 : row.severity;
    log_message(severity, message.get_text(), module_name());
    if (loud_open_failure)
        settings::show_error.set_value(0);
}

void report_note(note_code code, const char* name)
{
    auto index = static_cast<std::size_t>(code);
    if (index >= sizeof note_table / sizeof note_table[0])
        return;
    text_buffer message;
    format_message(message, note_table[index], {name});
    log_message(2, message.get_text(), module_name());
}

} // namespace scribbet

// The help window's text, byte for byte: its wording (misspellings included) is the one users
// and their widget guides know, so a tidy-up of it is a fault.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "ui/help_window.h"

namespace {

const char* const help_lines[] = {
    "Titleformatting: you can use $char(13)$char(10) for new lines if you need them (see titleformatting help for "
    "more on titleformatting). You can make the stop string use titleformatting, the point being to gain access to "
    "special fields like %_playback_order_state%. Quit string does not use titleformatting",
    "",
    "If using append, you can have each entry start a new line, just press return in the separator box. Note: you "
    "may find %_system_time% and %_system_date% useful. Also, the file encoding will be locked until you clear the "
    "text file or turn off append and rewrite the file.",
    "Replace the file in one step: in overwrite mode each write makes a new file beside the old one and puts it in its "
    "place, so programs reading the file (stream overlays, widgets) do not see it empty or half written. While a "
    "program holds the file open, the old text stays and the new one waits beside it, up to 2 seconds; after that it "
    "is written in place, and the console says so once. A file with a second name (a hard link) is always written in "
    "place. The file is a new file after each write: its creation time and any permissions set on it by hand are "
    "those of a new file in that folder.",
    "Encoding \"Unicode (UTF-8, no BOM)\": UTF-8 without the mark at the start, for readers that show the mark as "
    "characters or want plain bytes, and the one encoding the stream software's text source shows right; in append "
    "mode a file with a mark keeps its encoding, and one without is continued in UTF-8 when all of it is UTF-8, else "
    "in ANSI.",
    "More files (the page under this one): up to 8 more files, written on the same events and timer, each with its own "
    "path, encoding, write mode and separator, one-step replace and three scripts. A file in append mode gets an entry "
    "only when its text is new and not empty, so a log keeps one line per track. Presets: \"Overlay field\" is one "
    "field in UTF-8 without a mark, the encoding that stream software's text sources show right, replaced in one step; "
    "\"Widget file\" is UTF-16LE with its mark; \"Played log\" appends %artist% - %title% in UTF-8, one line each.",
    "Cover image (its own page under this one): the playing track's cover, found in its folder as cover, folder, "
    "front or albumart (.jpg, .jpeg or .png, any case; the list is yours), is copied byte for byte to the cover file, "
    "replaced in one step and only when the cover changes. While stopped, at quit and for a track without a cover the "
    "file holds the placeholder: your image, or a transparent pixel. The file is never removed; a cover over 16 MB "
    "is not copied.",
    "",
    "Timer: You do NOT need to use this option for the plugin to work. If you tick the write only if contents change "
    "option, the file will only actually be written, if the data that willl be written is different from what was "
    "written last time. It is recommended to use the timer if your you need the file to be updated at times other "
    "than the events (e.g. for %_time_elapsed%) If using the timer with setting under 2000ms, and you are reading "
    "the text file with Samurize, tick samurize's option 'Force update everytime' to make it read the text file if "
    "it is modified at intervals less than 2 seconds and the file size doesn't change. The lower limit for the timer "
    "is 100ms, upper limit is 999999999ms.",
    "",
    "Note: plugin assumes a state of stopped on startup.",
    "",
    "Special fields available :",
    " - %_playlist_total%",
    " - %_playback_order_state%",
    " - %_system_date%",
    " - %_system_time%",
    " - %_stop_after_current_state%",
    " - %_volume%",
    " - %_volume_raw%",
    "",
    "Special fields (playback only) :",
    " - %_is_paused%",
    " - %_playlist_number%",
    " - %_time_elapsed%",
    " - %_time_elapsed_seconds%",
    " - %_time_remaining%",
    " - %_time_remaining_seconds%",
    " - %_time_total%",
    " - %_time_total_seconds%",
    "",
    "Note: %_system_time% and %_system_date% use system date formatting (see control panel>regional options)",
    "",
    "Special fields (stopped only) :",
    " - %_stop_reason% - recommended to be used with $select(), explanation:",
    "\t1 = user requested stop",
    "\t2 = no more files to play",
    "\t3 = new track requested to be played",
    "\t4 = tessaphon just started",
    "",
    "Plus all generic special fields are available (up-to-date list in titleformatting help) :",
    " - %_path%",
    " - %_path_raw%",
    " - %_filename%",
    " - %_filename_ext%",
    " - %_directoryname%",
    " - %_subsong%",
    " - %_tessaphon_version%",
    " - %_length%",
    " - %_length_seconds%",
};

TEST(help_window, text_is_the_49_lines_joined_by_crlf_with_none_after_the_last)
{
    const std::string text = scribbet::help_text;
    std::vector<std::string> lines;
    for (std::size_t from = 0;;) {
        std::size_t end = text.find("\r\n", from);
        lines.push_back(text.substr(from, end - from));
        if (end == std::string::npos)
            break;
        from = end + 2;
    }
    ASSERT_EQ(lines.size(), std::size(help_lines));
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], help_lines[i]) << "line " << i + 1;
}

} // namespace

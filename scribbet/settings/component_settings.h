#pragma once
// The component's 26 settings, the opt-in replace_in_one_step and the cover output's four. Defined, in their
// construction order, with the other static objects in the component's one statics file.
#include "settings/setting.h"

namespace scribbet::settings {

// Overwrite mode replaces the file in one step (a new file put in its place) instead of
// truncating and rewriting it, so readers do not find it empty. 0 unless turned on.
extern setting_int replace_in_one_step;
extern setting_int write_txt;
extern setting_int write_onstop;
extern setting_int write_onstoptrack;
extern setting_int file_format;
extern setting_int append_text;
extern setting_int write_timer;
extern setting_int timer_setting;
extern setting_int write_onpause;
extern setting_int write_onunpause;
extern setting_int write_on_string_change;
extern setting_int on_init;
extern setting_int on_quit;
extern setting_int on_pre;
extern setting_int show_error;
extern setting_int smart_timer;
extern setting_int plugin_on;
extern setting_int on_vol_chg;
extern setting_int on_flow_change;
extern setting_int on_sac_change;
extern setting_int use_titleformat;
extern setting_text file_name;
extern setting_text format_string_new;
extern setting_text stopped_string;
extern setting_text app_sep;
extern setting_text quit_string;
extern setting_text last_file_written;
// The cover output, off unless turned on: the playing track's cover copied to cover_file, found in
// the track's folder by the first of cover_names (names without their extension, separated by
// ';'), and the file cover_placeholder (the built-in transparent image when empty) while nothing
// plays or the track has no cover.
extern setting_int cover_on;
extern setting_text cover_file;
extern setting_text cover_names;
extern setting_text cover_placeholder;

extern const char default_format_string_new[];
extern const char default_stopped_string[];
extern const char default_cover_names[];

} // namespace scribbet::settings

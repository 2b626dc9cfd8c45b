// Every static object of the component, defined in one place so that their construction order is
// the order written here and not the linker's. Registry entries go to the front as they are
// constructed, so the host walks them in reverse.
#include "engine/cover_output.h"
#include "engine/host_setting_watch.h"
#include "engine/more_outputs.h"
#include "engine/output_file.h"
#include "engine/output_stream.h"
#include "engine/output_texts.h"
#include "engine/special_fields.h"
#include "engine/update_cycle.h"
#include "frame/component_info.h"
#include "frame/host_connection.h"
#include "frame/registry.h"
#include "settings/component_settings.h"
#include "settings/extra_outputs.h"
#include "settings/settings_blob.h"
#include "tessaphon/guids.h"
#include "ui/cover_page.h"
#include "ui/menu_command.h"
#include "ui/outputs_page.h"
#include "ui/prefs_page.h"

namespace scribbet {

// Before the main page, so that the main page stays the first of its class the host finds.
// Registered before the page of more files, so that the host finds it after that page.
static_service<cover_page_object> cover_page_service{tessaphon::prefs_page_class};
static_service<outputs_page_object> outputs_page_service{tessaphon::prefs_page_class};
static_service<prefs_page_object> prefs_page_service{tessaphon::prefs_page_class};
static_service<menu_command_object> menu_command_service{tessaphon::menu_command_class};
component_info_object component_info{component_name, component_version, component_about};
service_pointer_entry component_info_service{tessaphon::component_info_class, &component_info};
namespace {
// The object is built before its entry exists, so its owner is set once the entry is.
const bool component_info_owned = (component_info.set_owner(&component_info_service), true);
} // namespace

thread_timer update_timer{requested_update_timer_id, update_timer_tick};
thread_timer retry_timer{requested_retry_timer_id, retry_timer_tick};

text_buffer output_text;
text_buffer last_written_text;
mem_block encoding_store{growth_mode::exact};
file_writer output_writer;
held_write output_held{output_writer, take_output_outcome};
cover_records cover_known;
file_writer cover_writer;
held_write cover_held{cover_writer, take_cover_outcome};

namespace settings {

const char default_format_string_new[] =
    "//This is the default string. Remember this string uses titleformatting, and $char(13)$char(10) forces a new "
    "line, and also that the quit string doesnt not use titleformatting, it is just normal text. See help for a list "
    "of special fields.\r\n\r\n$if(%_is_paused%,Paused,Now "
    "Playing):$char(13)$char(10)\r\n[%artist%]$char(13)$char(10)\r\n[%title%]$char(13)$char(10)\r\n[%album%]";
const char default_stopped_string[] =
    "//This is a example of a more complex stop string. You do not have to use %_stop_reason%, you can just use a "
    "normal string or turn off titleformatting here if desired.\r\n\r\n$select(%_stop_reason%,Stopped.,Stopped "
    "'('end of playlist')',Track info pending...,Stopped.)";

const char default_cover_names[] = "cover;folder;front;albumart";

// The cover output's, constructed before everything else so that they are saved after
// replace_in_one_step, in the reverse of the order written here: blocks saved before they existed
// keep their records in the same order and gain these at the end.
setting_text cover_placeholder{"cover_placeholder", ""};
setting_text cover_names{"cover_names", default_cover_names};
setting_text cover_file{"cover_file", "c:\\nowplaying-cover.jpg"};
setting_int cover_on{"cover_on", 0};
// Constructed before the others so that it sits after write_txt at the end of the registry: blocks
// saved before it existed keep their records in the same order, and gain one record at the end.
setting_int replace_in_one_step{"replace_in_one_step", 0};
setting_int write_txt{"write_txt", 1};
setting_int write_onstop{"write_onstop", 1};
setting_int write_onstoptrack{"write_onstoptrack", 1};
setting_int file_format{"file_format", 0};
setting_int append_text{"append_text", 0};
setting_int write_timer{"write_timer", 1000};
setting_int timer_setting{"timer_setting", 0};
setting_int write_onpause{"write_onpause", 1};
setting_int write_onunpause{"write_onunpause", 1};
setting_int write_on_string_change{"write_on_string_change", 1};
setting_int on_init{"on_init", 1};
setting_int on_quit{"on_quit", 1};
setting_int on_pre{"on_pre", 1};
setting_int show_error{"show_error", 1};
setting_int smart_timer{"smart_timer", 0};
setting_int plugin_on{"plugin_on", 0};
setting_int on_vol_chg{"on_vol_chg", 0};
setting_int on_flow_change{"on_flow_change", 0};
setting_int on_sac_change{"on_sac_change", 0};
setting_int use_titleformat{"use_titleformat", 1};
setting_text file_name{"file_name", "c:\\nowplaying.txt"};
setting_text format_string_new{"format_string_new", default_format_string_new};
setting_text stopped_string{"stopped_string", default_stopped_string};
setting_text app_sep{"app_sep", "\r\n"};
setting_text quit_string{"quit_string", "tessaphon not running."};
setting_text last_file_written{"last_file_written", ""};

static_assert(sizeof(default_format_string_new) - 1 == 368, "default playing script is 368 bytes");
static_assert(sizeof(default_stopped_string) - 1 == 264, "default stopped script is 264 bytes");

} // namespace settings

// Outside the registry: saved after it, and only those in use.
extra_output_list extra_outputs;
mem_block unknown_records{growth_mode::pow2_fit};

special_fields special_fields_block;
fields_of_script playing_script_fields{settings::format_string_new};
fields_of_script stopped_script_fields{settings::stopped_string};
// One per place in the list of extra outputs, after them (each watches its output's scripts); each
// held write is told its place through its own function.
extra_output_state extra_states[max_extra_outputs] = {
    extra_output_state{take_extra_held_outcome<0>, extra_outputs.at(0)},
    extra_output_state{take_extra_held_outcome<1>, extra_outputs.at(1)},
    extra_output_state{take_extra_held_outcome<2>, extra_outputs.at(2)},
    extra_output_state{take_extra_held_outcome<3>, extra_outputs.at(3)},
    extra_output_state{take_extra_held_outcome<4>, extra_outputs.at(4)},
    extra_output_state{take_extra_held_outcome<5>, extra_outputs.at(5)},
    extra_output_state{take_extra_held_outcome<6>, extra_outputs.at(6)},
    extra_output_state{take_extra_held_outcome<7>, extra_outputs.at(7)},
};
static_assert(max_extra_outputs == 8, "one state per extra output");

host_setting_watch flow_control_watch{tessaphon::flow_control_setting_name, tessaphon::host_setting_text_type,
                                      on_flow_control_change};
host_setting_watch stop_after_current_watch{tessaphon::stop_after_current_setting_name,
                                            tessaphon::host_setting_int_type, on_stop_after_current_change};

static_service<startup_shutdown_object> startup_shutdown_service{tessaphon::start_stop_class};
static_service<playback_events_object> playback_events_service{tessaphon::playback_events_class};

link_table host_link_table;
heap_text module_name_copy;

} // namespace scribbet

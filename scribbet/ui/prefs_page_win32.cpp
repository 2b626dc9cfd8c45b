// The preferences page: every control shows one setting and stores each change at once (there is
// no apply step); the buttons act at once. The page's own writes ignore the main switch.
#include "ui/prefs_page.h"

#include <windows.h>

#include <commctrl.h>

#include <climits>
#include <cstdlib>
#include <iterator>

#include "engine/output_file.h"
#include "engine/update_cycle.h"
#include "frame/keep_loaded.h"
#include "platform.h"
#include "settings/component_settings.h"
#include "tessaphon/utf8api.h"
#include "text/text_buffer.h"
#include "ui/component_dialog.h"
#include "ui/help_window.h"
#include "ui/resource.h"

namespace scribbet {

namespace {

using namespace settings;

constexpr std::int32_t min_interval = min_timer_interval;
constexpr std::int32_t max_interval = max_timer_interval;
constexpr std::int32_t repaired_interval = repaired_timer_interval;
// Nine digits hold the largest interval.
constexpr WPARAM interval_digits = 9;
// As much as the box can hold: a stored script may be longer than the 32767 characters a box takes
// by default, and must stay editable.
constexpr WPARAM script_room = 0;

struct check_box {
    int id;
    setting_int& setting;
};

// In the order the page fills them when it opens.
const check_box check_boxes[] = {
    {IDC_TIMER_SETTING, timer_setting},
    {IDC_WRITE_TXT, write_txt},
    {IDC_WRITE_ONPAUSE, write_onpause},
    {IDC_WRITE_ONUNPAUSE, write_onunpause},
    {IDC_ON_PRE, on_pre},
    {IDC_WRITE_ON_STRING_CHANGE, write_on_string_change},
    {IDC_WRITE_ONSTOP, write_onstop},
    {IDC_WRITE_ONSTOPTRACK, write_onstoptrack},
    {IDC_ON_INIT, on_init},
    {IDC_ON_QUIT, on_quit},
    {IDC_SMART_TIMER, smart_timer},
    {IDC_ON_VOL_CHG, on_vol_chg},
    {IDC_ON_SAC_CHANGE, on_sac_change},
    {IDC_ON_FLOW_CHANGE, on_flow_change},
    {IDC_PLUGIN_ON, plugin_on},
    {IDC_USE_TITLEFORMAT, use_titleformat},
    {IDC_REPLACE_IN_ONE_STEP, replace_in_one_step},
};

// The order Reset shows them again in.
const int reset_check_order[] = {
    IDC_TIMER_SETTING,
    IDC_WRITE_TXT,
    IDC_WRITE_ONPAUSE,
    IDC_WRITE_ONUNPAUSE,
    IDC_ON_SAC_CHANGE,
    IDC_WRITE_ON_STRING_CHANGE,
    IDC_ON_INIT,
    IDC_ON_QUIT,
    IDC_WRITE_ONSTOP,
    IDC_WRITE_ONSTOPTRACK,
    IDC_ON_PRE,
    IDC_SMART_TIMER,
    IDC_ON_VOL_CHG,
    IDC_ON_FLOW_CHANGE,
    IDC_PLUGIN_ON,
    IDC_USE_TITLEFORMAT,
    IDC_REPLACE_IN_ONE_STEP,
};
static_assert(std::size(reset_check_order) == std::size(check_boxes), "Reset shows every check box again");

// What Reset returns to the defaults, in this order. "Startup", "Quit", show_error and
// last_file_written are left as they are.
setting_int* const reset_ints[] = {
    &write_txt,       &write_onstop,  &write_onstoptrack,   &file_format,     &append_text,
    &write_timer,     &timer_setting, &write_onpause,       &write_onunpause, &write_on_string_change,
    &on_pre,          &smart_timer,   &on_vol_chg,          &on_flow_change,  &plugin_on,
    &use_titleformat, &on_sac_change, &replace_in_one_step,
};
setting_text* const reset_texts[] = {&file_name, &format_string_new, &stopped_string, &quit_string, &app_sep};

struct script_tab {
    const char* text;
    setting_text& script;
};
const script_tab script_tabs[] = {
    {"Playing", format_string_new},
    {"Stopped", stopped_string},
    {"On quit", quit_string},
};

struct list_entries {
    int id;
    setting_int& setting;
    const char* const* entries;
    std::int32_t count;
};
template <std::size_t n> constexpr list_entries list_of(int id, setting_int& setting, const char* const (&entries)[n])
{
    return {id, setting, entries, static_cast<std::int32_t>(n)};
}
// Indexed by file_format; UTF-8 without a mark comes after the three of old, so that their values
// keep their meaning.
const char* const encoding_entries[] = {"ANSI", "Unicode (UTF-8)", "Unicode", "Unicode (UTF-8, no BOM)"};
const char* const write_mode_entries[] = {"Overwrite", "Append"};
const list_entries lists[] = {
    list_of(IDC_ENCODING_LIST, file_format, encoding_entries),
    list_of(IDC_WRITE_MODE_LIST, append_text, write_mode_entries),
};

const char open_filter[] = "Text Files (*.txt)|*.txt|All Files (*.*)|*.*";

// The open page, kept only so that unloading can destroy it; the host destroys it otherwise.
HWND open_page = nullptr;

// The script setting the script box edits: the selected tab's. None until the first tab is chosen.
setting_text* current_script = nullptr;

// The tab control sends the two-byte messages through the library like any other; its items are
// plain ASCII, so the ANSI forms are enough.
void fill_script_tabs(HWND page)
{
    HWND tabs = GetDlgItem(page, IDC_SCRIPT_TABS);
    for (std::size_t i = 0; i < std::size(script_tabs); ++i) {
        TCITEMA blank{};
        uSendMessage(tabs, TCM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&blank));
    }
    for (std::size_t i = 0; i < std::size(script_tabs); ++i) {
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<char*>(script_tabs[i].text);
        uSendMessage(tabs, TCM_SETITEMA, i, reinterpret_cast<LPARAM>(&item));
    }
    uSendMessage(tabs, TCM_SETCURFOCUS, 0, 0);
}

// Stores the text of the box that sent the notification.
void store_box_text(setting_text& target, HWND box)
{
    text_buffer text;
    uGetWindowText(box, &text);
    target.set_value(text.get_text());
}

void show_interval(HWND page)
{
    char digits[platform::number_text_room];
    uSetDlgItemText(page, IDC_TIMER_BOX, platform::int_to_text(write_timer.get(), digits, 10));
    uSendDlgItemMessage(page, IDC_TIMER_BOX, EM_LIMITTEXT, interval_digits, 0);
}

const check_box* find_check_box(int id)
{
    for (const check_box& box : check_boxes)
        if (box.id == id)
            return &box;
    return nullptr;
}

const list_entries* find_list(int id)
{
    for (const list_entries& list : lists)
        if (list.id == id)
            return &list;
    return nullptr;
}

void show_check_box(HWND page, const check_box& box)
{
    uSendDlgItemMessage(page, box.id, BM_SETCHECK, static_cast<WPARAM>(box.setting.get()), 0);
}

void fill_list(HWND page, const list_entries& list)
{
    HWND control = GetDlgItem(page, list.id);
    for (std::int32_t i = 0; i < list.count; ++i)
        uSendMessageText(control, CB_ADDSTRING, 0, list.entries[i]);
    uSendMessageText(control, CB_SETCURSEL, static_cast<WPARAM>(list.setting.get()), nullptr);
}

void show_list_selection(HWND page, const list_entries& list)
{
    uSendMessageText(GetDlgItem(page, list.id), CB_SETCURSEL, static_cast<WPARAM>(list.setting.get()), nullptr);
}

// atoi as the Windows runtime has it: digits after optional blanks and a sign, no digits 0, and
// a value past the 32-bit range stops at its limit rather than being undefined.
std::int32_t read_decimal(const char* text)
{
    long value = std::strtol(text, nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<std::int32_t>(value);
}

// Typed intervals are held to their bounds; a negative one counts as too large. The box keeps
// what was typed.
void on_interval_typed(HWND box)
{
    text_buffer text;
    uGetWindowText(box, &text);
    auto typed = static_cast<std::uint32_t>(read_decimal(text.get_text()));
    if (typed < static_cast<std::uint32_t>(min_interval))
        write_timer.set_value(min_interval);
    else if (typed > static_cast<std::uint32_t>(max_interval))
        write_timer.set_value(max_interval);
    else
        write_timer.set_value(static_cast<std::int32_t>(typed));
    stop_timer();
    restart_timer();
}

void show_script(HWND page)
{
    if (current_script != nullptr)
        uSetDlgItemText(page, IDC_SCRIPT_BOX, current_script->get());
}

// When this runs the new tab is already selected but the box still holds the script of the tab
// being left, which is saved first.
void on_script_tab_changed(HWND page)
{
    if (current_script != nullptr) {
        text_buffer text;
        uGetDlgItemText(page, IDC_SCRIPT_BOX, &text);
        current_script->set_value(text.get_text());
    }
    auto selected = static_cast<std::int32_t>(uSendDlgItemMessage(page, IDC_SCRIPT_TABS, TCM_GETCURSEL, 0, 0));
    if (selected >= 0 && selected < static_cast<std::int32_t>(std::size(script_tabs)))
        current_script = &script_tabs[selected].script;
    show_script(page);
}

// The file last written, or the configured one before any write.
void open_output_file()
{
    const char* path = last_file_written.get()[0] != '\0' ? last_file_written.get() : file_name.get();
    uShellExecute(nullptr, nullptr, path, nullptr, nullptr, SW_SHOWNORMAL);
}

// After a cancelled dialog the buffer still holds the old path, so storing it changes nothing.
void choose_output_file(HWND page)
{
    text_buffer path(file_name.get());
    uGetOpenFileName(page, open_filter, 0, "txt", "Choose output file", nullptr, &path, 1);
    file_name.set_value(path.get_text());
    uSetDlgItemText(page, IDC_PATH_BOX, file_name.get());
}

// Clearing always overwrites, whatever the write mode: the file is left empty.
void clear_output_file()
{
    output_text.truncate(0);
    write_output_file(0);
}

void reset_page(HWND page)
{
    for (setting_int* setting : reset_ints)
        setting->reset();
    for (setting_text* setting : reset_texts)
        setting->reset();
    uSetDlgItemText(page, IDC_PATH_BOX, file_name.get());
    uSetDlgItemText(page, IDC_SEPARATOR_BOX, app_sep.get());
    show_interval(page);
    for (int id : reset_check_order)
        show_check_box(page, *find_check_box(id));
    show_script(page);
    for (const list_entries& list : lists)
        show_list_selection(page, list);
}

INT_PTR on_init_dialog(HWND page)
{
    current_script = nullptr;
    uSendDlgItemMessage(page, IDC_SCRIPT_BOX, EM_LIMITTEXT, script_room, 0);
    fill_script_tabs(page);
    // Whether the tab control reports giving tab 0 the focus is its own business: make sure the
    // first tab's script is shown before the box can report any edit.
    if (current_script == nullptr)
        on_script_tab_changed(page);
    uSetDlgItemText(page, IDC_PATH_BOX, file_name.get());
    uSetDlgItemText(page, IDC_SEPARATOR_BOX, app_sep.get());
    if (write_timer.get() < min_interval || write_timer.get() > max_interval)
        write_timer.set_value(repaired_interval);
    show_interval(page);
    for (const check_box& box : check_boxes)
        show_check_box(page, box);
    for (const list_entries& list : lists) {
        if (list.setting.get() < 0 || list.setting.get() >= list.count)
            list.setting.set_value(0);
        fill_list(page, list);
    }
    // No default focus: the host decides where the focus goes.
    return 0;
}

void on_check_box_clicked(const check_box& box, HWND control)
{
    box.setting.set_value(static_cast<std::int32_t>(uSendMessage(control, BM_GETCHECK, 0, 0)));
    if (box.id == IDC_TIMER_SETTING)
        restart_timer();
    else if (box.id == IDC_USE_TITLEFORMAT)
        refresh_output(1);
}

void on_script_edited(HWND box)
{
    if (current_script == nullptr)
        return;
    store_box_text(*current_script, box);
    if (write_on_string_change.get() != 0)
        refresh_output(1);
}

void on_list_changed(const list_entries& list, HWND control)
{
    list.setting.set_value(static_cast<std::int32_t>(uSendMessage(control, CB_GETCURSEL, 0, 0)));
}

constexpr WPARAM command(int id, int code)
{
    return MAKEWPARAM(id, code);
}

// The notification code and the control id together: a combination not handled is ignored.
INT_PTR on_command(HWND page, WPARAM wp, LPARAM lp)
{
    auto control = reinterpret_cast<HWND>(lp);
    if (HIWORD(wp) == BN_CLICKED) {
        if (const check_box* box = find_check_box(LOWORD(wp))) {
            on_check_box_clicked(*box, control);
            return 0;
        }
    }
    if (HIWORD(wp) == CBN_SELCHANGE) {
        if (const list_entries* list = find_list(LOWORD(wp))) {
            on_list_changed(*list, control);
            return 0;
        }
    }
    switch (wp) {
    case command(IDC_WRITE_NOW, BN_CLICKED):
        refresh_output(0);
        break;
    case command(IDC_OPEN_FILE, BN_CLICKED):
        open_output_file();
        break;
    case command(IDC_CLEAR_FILE, BN_CLICKED):
        clear_output_file();
        break;
    case command(IDC_RESET, BN_CLICKED):
        reset_page(page);
        break;
    case command(IDC_SHOW_HELP, BN_CLICKED):
        show_help_window();
        break;
    case command(IDC_BROWSE, BN_CLICKED):
        choose_output_file(page);
        break;
    case command(IDC_PATH_BOX, EN_CHANGE):
        store_box_text(file_name, control);
        break;
    case command(IDC_SEPARATOR_BOX, EN_CHANGE):
        store_box_text(app_sep, control);
        break;
    case command(IDC_SCRIPT_BOX, EN_CHANGE):
        on_script_edited(control);
        break;
    case command(IDC_SCRIPT_BOX, EN_KILLFOCUS):
        if (current_script != nullptr)
            store_box_text(*current_script, control);
        break;
    case command(IDC_TIMER_BOX, EN_CHANGE):
        on_interval_typed(control);
        break;
    default:
        break;
    }
    return 0;
}

INT_PTR on_notify(HWND page, WPARAM wp, LPARAM lp)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lp);
    if (wp == IDC_SCRIPT_TABS && header != nullptr && header->code == static_cast<UINT>(TCN_SELCHANGE))
        on_script_tab_changed(page);
    return 0;
}

const page_handlers handlers{on_init_dialog, on_command, on_notify};

INT_PTR CALLBACK prefs_dialog_proc(HWND page, UINT message, WPARAM wp, LPARAM lp)
{
    return page_message(handlers, open_page, page, message, wp, lp);
}

} // namespace

tessaphon::window prefs_page_object::make_page(tessaphon::window parent)
{
    return create_component_dialog(IDD_PREFS_PAGE, parent, prefs_dialog_proc, 0);
}

void cut_open_page_off()
{
    cut_page_off(open_page);
}

} // namespace scribbet

// The page of the extra output files: the list of outputs with Add, Duplicate, Remove and the
// presets, and the chosen output's settings below it. As on the main page, every control stores
// its change at once and the buttons act at once; the page's writes ignore the main switch and
// the output's own switch.
//
// Each control is bound to one setting of the chosen output through the tables below; a new
// setting of an output gets a row there, and a new group of controls a table of its own.
#include "ui/outputs_page.h"

#include <windows.h>

#include <commctrl.h>

#include <iterator>

#include "engine/more_outputs.h"
#include "frame/keep_loaded.h"
#include "platform.h"
#include "settings/component_settings.h"
#include "settings/extra_outputs.h"
#include "tessaphon/utf8api.h"
#include "text/text_buffer.h"
#include "ui/component_dialog.h"
#include "ui/help_window.h"
#include "ui/resource.h"

namespace scribbet {

namespace {

constexpr WPARAM script_room = 0;

struct output_check {
    int id;
    setting_int extra_output::*setting;
};
const output_check output_checks[] = {
    {IDC_OUTPUT_ON, &extra_output::on},
    {IDC_OUTPUT_REPLACE, &extra_output::replace_in_one_step},
    {IDC_OUTPUT_TITLEFORMAT, &extra_output::use_titleformat},
};

struct output_box {
    int id;
    setting_text extra_output::*setting;
};
const output_box output_boxes[] = {
    {IDC_OUTPUT_PATH, &extra_output::file_name},
    {IDC_OUTPUT_SEPARATOR, &extra_output::app_sep},
};

// The main page's entries, in the same order, so that a stored number means the same on both.
const char* const encoding_entries[] = {"ANSI", "Unicode (UTF-8)", "Unicode", "Unicode (UTF-8, no BOM)"};
const char* const write_mode_entries[] = {"Overwrite", "Append"};
struct output_list {
    int id;
    setting_int extra_output::*setting;
    const char* const* entries;
    std::int32_t count;
};
template <std::size_t n>
constexpr output_list list_of(int id, setting_int extra_output::*setting, const char* const (&entries)[n])
{
    return {id, setting, entries, static_cast<std::int32_t>(n)};
}
const output_list output_lists[] = {
    list_of(IDC_OUTPUT_ENCODING, &extra_output::file_format, encoding_entries),
    list_of(IDC_OUTPUT_MODE, &extra_output::append_text, write_mode_entries),
};

struct script_tab {
    const char* text;
    setting_text extra_output::*script;
};
const script_tab script_tabs[] = {
    {"Playing", &extra_output::format_string_new},
    {"Stopped", &extra_output::stopped_string},
    {"On quit", &extra_output::quit_string},
};

struct preset_button {
    int id;
    output_preset preset;
};
const preset_button preset_buttons[] = {
    {IDC_PRESET_OVERLAY, output_preset::overlay_field},
    {IDC_PRESET_WIDGET, output_preset::widget},
    {IDC_PRESET_LOG, output_preset::played_log},
};

// What works only with an output chosen.
const int chosen_controls[] = {
    IDC_OUTPUT_ON,        IDC_OUTPUT_PATH,      IDC_OUTPUT_BROWSE,      IDC_OUTPUT_ENCODING,  IDC_OUTPUT_MODE,
    IDC_OUTPUT_SEPARATOR, IDC_OUTPUT_REPLACE,   IDC_OUTPUT_TITLEFORMAT, IDC_OUTPUT_TABS,      IDC_OUTPUT_SCRIPT,
    IDC_OUTPUT_WRITE_NOW, IDC_OUTPUT_OPEN_FILE, IDC_OUTPUT_CLEAR_FILE,  IDC_OUTPUT_DUPLICATE, IDC_OUTPUT_REMOVE,
};

const char open_filter[] = "Text Files (*.txt)|*.txt|All Files (*.*)|*.*";

HWND open_page = nullptr;
// The chosen output's index, -1 for none; and the tab whose script the box edits.
std::int32_t chosen = -1;
std::int32_t chosen_tab = 0;
// Set while the page fills its boxes, whose change notifications are then not edits.
bool filling = false;

extra_output* chosen_output()
{
    return chosen >= 0 && chosen < extra_outputs.count() ? &extra_outputs.at(chosen) : nullptr;
}

// "2: c:\nowplaying-2.txt", "(off)" after it when its switch is off.
void list_entry(text_buffer& out, extra_output& output)
{
    char digits[platform::number_text_room];
    out.set(platform::int_to_text(output.number(), digits, 10), no_limit);
    out.append(": ", no_limit);
    out.append(output.file_name.get(), no_limit);
    if (!output.on)
        out.append("  (off)", no_limit);
}

void fill_output_list(HWND page)
{
    HWND list = GetDlgItem(page, IDC_OUTPUT_LIST);
    uSendMessage(list, LB_RESETCONTENT, 0, 0);
    text_buffer entry;
    for (std::int32_t i = 0; i < extra_outputs.count(); ++i) {
        list_entry(entry, extra_outputs.at(i));
        uSendMessageText(list, LB_ADDSTRING, 0, entry.get_text());
    }
    uSendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
}

// The chosen output's entry again, after its name or switch changed.
void refresh_list_entry(HWND page)
{
    extra_output* output = chosen_output();
    if (output == nullptr)
        return;
    HWND list = GetDlgItem(page, IDC_OUTPUT_LIST);
    text_buffer entry;
    list_entry(entry, *output);
    uSendMessage(list, LB_DELETESTRING, static_cast<WPARAM>(chosen), 0);
    uSendMessageText(list, LB_INSERTSTRING, static_cast<WPARAM>(chosen), entry.get_text());
    uSendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
}

void fill_tabs(HWND page)
{
    HWND tabs = GetDlgItem(page, IDC_OUTPUT_TABS);
    for (std::size_t i = 0; i < std::size(script_tabs); ++i) {
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<char*>(script_tabs[i].text);
        uSendMessage(tabs, TCM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&item));
    }
    uSendMessage(tabs, TCM_SETCURSEL, 0, 0);
}

void show_script(HWND page)
{
    extra_output* output = chosen_output();
    filling = true;
    uSetDlgItemText(page, IDC_OUTPUT_SCRIPT, output != nullptr ? (output->*script_tabs[chosen_tab].script).get() : "");
    filling = false;
}

// The chosen output's settings into the controls; with none chosen they are empty and disabled.
void show_chosen(HWND page)
{
    extra_output* output = chosen_output();
    filling = true;
    for (const output_check& c : output_checks)
        uSendDlgItemMessage(page, c.id, BM_SETCHECK, output != nullptr ? (output->*c.setting).get() : 0, 0);
    for (const output_box& b : output_boxes)
        uSetDlgItemText(page, b.id, output != nullptr ? (output->*b.setting).get() : "");
    for (const output_list& l : output_lists)
        uSendDlgItemMessage(page, l.id, CB_SETCURSEL,
                            output != nullptr ? static_cast<WPARAM>((output->*l.setting).get()) : WPARAM(-1), 0);
    filling = false;
    show_script(page);
    for (int id : chosen_controls)
        EnableWindow(GetDlgItem(page, id), output != nullptr);
    EnableWindow(GetDlgItem(page, IDC_OUTPUT_ADD), extra_outputs.count() < max_extra_outputs);
    for (const preset_button& p : preset_buttons)
        EnableWindow(GetDlgItem(page, p.id), extra_outputs.count() < max_extra_outputs);
    if (output != nullptr && extra_outputs.count() == max_extra_outputs)
        EnableWindow(GetDlgItem(page, IDC_OUTPUT_DUPLICATE), FALSE);
}

void choose(HWND page, std::int32_t index)
{
    chosen = index >= 0 && index < extra_outputs.count() ? index : (extra_outputs.count() > 0 ? 0 : -1);
    fill_output_list(page);
    show_chosen(page);
}

// Values the page has no entry for are stored as the first entry, as the main page does.
void repair_lists()
{
    for (std::int32_t i = 0; i < extra_outputs.count(); ++i)
        for (const output_list& l : output_lists) {
            setting_int& s = extra_outputs.at(i).*l.setting;
            if (s.get() < 0 || s.get() >= l.count)
                s.set_value(0);
        }
}

void store_text(setting_text& target, HWND box)
{
    text_buffer text;
    uGetWindowText(box, &text);
    target.set_value(text.get_text());
}

void open_output_file(extra_output& output)
{
    const char* path =
        output.last_file_written.get()[0] != '\0' ? output.last_file_written.get() : output.file_name.get();
    uShellExecute(nullptr, nullptr, path, nullptr, nullptr, SW_SHOWNORMAL);
}

void choose_output_file(HWND page, extra_output& output)
{
    text_buffer path(output.file_name.get());
    uGetOpenFileName(page, open_filter, 0, "txt", "Choose output file", nullptr, &path, 1);
    output.file_name.set_value(path.get_text());
    filling = true;
    uSetDlgItemText(page, IDC_OUTPUT_PATH, output.file_name.get());
    filling = false;
    refresh_list_entry(page);
}

INT_PTR on_init_dialog(HWND page)
{
    chosen_tab = 0;
    uSendDlgItemMessage(page, IDC_OUTPUT_SCRIPT, EM_LIMITTEXT, script_room, 0);
    fill_tabs(page);
    repair_lists();
    for (const output_list& l : output_lists) {
        HWND control = GetDlgItem(page, l.id);
        for (std::int32_t i = 0; i < l.count; ++i)
            uSendMessageText(control, CB_ADDSTRING, 0, l.entries[i]);
    }
    choose(page, 0);
    return 0;
}

bool on_button(HWND page, int id)
{
    for (const preset_button& p : preset_buttons)
        if (p.id == id) {
            choose(page, add_extra_output(static_cast<std::int32_t>(p.preset)));
            return true;
        }
    extra_output* output = chosen_output();
    switch (id) {
    case IDC_OUTPUT_ADD:
        choose(page, add_extra_output(-1));
        return true;
    case IDC_OUTPUT_DUPLICATE:
        if (output != nullptr)
            choose(page, duplicate_extra_output(chosen));
        return true;
    case IDC_OUTPUT_REMOVE:
        if (output != nullptr) {
            std::int32_t was = chosen;
            remove_extra_output(was);
            choose(page, was < extra_outputs.count() ? was : was - 1);
        }
        return true;
    case IDC_OUTPUT_WRITE_NOW:
        if (output != nullptr)
            write_extra_now(chosen, 0);
        return true;
    case IDC_OUTPUT_OPEN_FILE:
        if (output != nullptr)
            open_output_file(*output);
        return true;
    case IDC_OUTPUT_CLEAR_FILE:
        if (output != nullptr)
            clear_extra_file(chosen);
        return true;
    case IDC_OUTPUT_BROWSE:
        if (output != nullptr)
            choose_output_file(page, *output);
        return true;
    case IDC_OUTPUT_HELP:
        show_help_window();
        return true;
    default:
        break;
    }
    if (output == nullptr)
        return false;
    for (const output_check& c : output_checks)
        if (c.id == id) {
            (output->*c.setting).set_value(static_cast<std::int32_t>(uSendDlgItemMessage(page, id, BM_GETCHECK, 0, 0)));
            if (id == IDC_OUTPUT_ON)
                refresh_list_entry(page);
            else if (id == IDC_OUTPUT_TITLEFORMAT)
                write_extra_now(chosen, 1);
            return true;
        }
    return false;
}

void on_box_changed(HWND page, int id, HWND box)
{
    extra_output* output = chosen_output();
    if (output == nullptr || filling)
        return;
    if (id == IDC_OUTPUT_SCRIPT) {
        store_text(output->*script_tabs[chosen_tab].script, box);
        if (settings::write_on_string_change.get() != 0)
            write_extra_now(chosen, 1);
        return;
    }
    for (const output_box& b : output_boxes)
        if (b.id == id) {
            store_text(output->*b.setting, box);
            if (id == IDC_OUTPUT_PATH)
                refresh_list_entry(page);
        }
}

void on_list_changed(HWND page, int id, HWND control)
{
    if (id == IDC_OUTPUT_LIST) {
        choose(page, static_cast<std::int32_t>(uSendMessage(control, LB_GETCURSEL, 0, 0)));
        return;
    }
    extra_output* output = chosen_output();
    if (output == nullptr)
        return;
    for (const output_list& l : output_lists)
        if (l.id == id)
            (output->*l.setting).set_value(static_cast<std::int32_t>(uSendMessage(control, CB_GETCURSEL, 0, 0)));
}

INT_PTR on_command(HWND page, WPARAM wp, LPARAM lp)
{
    auto control = reinterpret_cast<HWND>(lp);
    const int id = LOWORD(wp);
    switch (HIWORD(wp)) {
    case BN_CLICKED:
        on_button(page, id);
        break;
    case EN_CHANGE:
        on_box_changed(page, id, control);
        break;
    case EN_KILLFOCUS:
        if (id == IDC_OUTPUT_SCRIPT && !filling)
            if (extra_output* output = chosen_output())
                store_text(output->*script_tabs[chosen_tab].script, control);
        break;
    case CBN_SELCHANGE: // LBN_SELCHANGE has the same code
        on_list_changed(page, id, control);
        break;
    default:
        break;
    }
    return 0;
}

INT_PTR on_notify(HWND page, WPARAM wp, LPARAM lp)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lp);
    if (wp == IDC_OUTPUT_TABS && header != nullptr && header->code == static_cast<UINT>(TCN_SELCHANGE)) {
        auto selected = static_cast<std::int32_t>(uSendDlgItemMessage(page, IDC_OUTPUT_TABS, TCM_GETCURSEL, 0, 0));
        if (selected >= 0 && selected < static_cast<std::int32_t>(std::size(script_tabs)))
            chosen_tab = selected;
        show_script(page);
    }
    return 0;
}

const page_handlers handlers{on_init_dialog, on_command, on_notify};

INT_PTR CALLBACK outputs_dialog_proc(HWND page, UINT message, WPARAM wp, LPARAM lp)
{
    return page_message(handlers, open_page, page, message, wp, lp);
}

} // namespace

tessaphon::window outputs_page_object::make_page(tessaphon::window parent)
{
    return create_component_dialog(IDD_OUTPUTS_PAGE, parent, outputs_dialog_proc, 0);
}

void cut_open_outputs_page_off()
{
    cut_page_off(open_page);
}

} // namespace scribbet

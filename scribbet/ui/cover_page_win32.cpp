// The page of the cover image output. As on the main page, every control stores its change at
// once; ticking the switch shows the cover of what plays (or the placeholder) at once.
#include "ui/cover_page.h"

#include <windows.h>

#include "engine/cover_output.h"
#include "settings/component_settings.h"
#include "tessaphon/utf8api.h"
#include "text/text_buffer.h"
#include "ui/component_dialog.h"
#include "ui/help_window.h"
#include "ui/resource.h"

namespace scribbet {

namespace {

// Ties an edit control to the setting it shows and stores, so that filling, editing and browsing
// all work from one table.
struct cover_box {
    int id;
    setting_text* setting;
};
const cover_box cover_boxes[] = {
    {IDC_COVER_FILE, &settings::cover_file},
    {IDC_COVER_NAMES, &settings::cover_names},
    {IDC_COVER_PLACEHOLDER, &settings::cover_placeholder},
};

// A button that chooses a file for a box.
struct browse_button {
    int id;
    int box;
    const char* title;
};
// Each `box` must also be in cover_boxes, since browse uses the setting it finds there without a
// check for null.
const browse_button browse_buttons[] = {
    {IDC_COVER_BROWSE, IDC_COVER_FILE, "Choose the cover file"},
    {IDC_COVER_PLACEHOLDER_BROWSE, IDC_COVER_PLACEHOLDER, "Choose the placeholder image"},
};

const char image_filter[] = "Images (*.jpg;*.jpeg;*.png)|*.jpg;*.jpeg;*.png|All Files (*.*)|*.*";

// Set and cleared by page_message; null while no page is open.
HWND open_page = nullptr;
// Set while the page fills its boxes, whose change notifications are then not edits.
bool filling = false;

// Null for an id that is no box, by which on_command passes over changes from other controls.
setting_text* setting_of_box(int id)
{
    for (const cover_box& b : cover_boxes)
        if (b.id == id)
            return b.setting;
    return nullptr;
}

void show_box(HWND page, const cover_box& box)
{
    // The edit control sends EN_CHANGE before uSetDlgItemText returns, so the flag need only span
    // this call.
    filling = true;
    uSetDlgItemText(page, box.id, box.setting->get());
    filling = false;
}

INT_PTR on_init_dialog(HWND page)
{
    uSendDlgItemMessage(page, IDC_COVER_ON, BM_SETCHECK, settings::cover_on.get() != 0 ? BST_CHECKED : BST_UNCHECKED,
                        0);
    for (const cover_box& b : cover_boxes)
        show_box(page, b);
    return 0;
}

// For IDC_COVER_BROWSE the box is IDC_COVER_FILE, so the dialog starts from settings::cover_file
// and its path goes back there. The setting is stored here because show_box, with `filling` set,
// keeps on_command from storing it.
void browse(HWND page, const browse_button& button)
{
    setting_text* setting = setting_of_box(button.box);
    text_buffer path(setting->get());
    uGetOpenFileName(page, image_filter, 0, "jpg", button.title, nullptr, &path, 1);
    setting->set_value(path.get_text());
    for (const cover_box& b : cover_boxes)
        if (b.id == button.box)
            show_box(page, b);
}

INT_PTR on_command(HWND page, WPARAM wp, LPARAM lp)
{
    const int id = LOWORD(wp);
    // While the page fills a box, its EN_CHANGE falls through to the BN_CLICKED test below and
    // ends there.
    if (HIWORD(wp) == EN_CHANGE && !filling) {
        if (setting_text* setting = setting_of_box(id)) {
            text_buffer text;
            // For a control's notification, lp is the control's own window handle.
            uGetWindowText(reinterpret_cast<HWND>(lp), &text);
            setting->set_value(text.get_text());
        }
        return 0;
    }
    if (HIWORD(wp) != BN_CLICKED)
        return 0;
    if (id == IDC_COVER_ON) {
        // Stored before refresh_cover, which then runs with the switch's new state.
        settings::cover_on.set_value(static_cast<std::int32_t>(uSendDlgItemMessage(page, id, BM_GETCHECK, 0, 0)));
        refresh_cover();
    } else if (id == IDC_COVER_HELP) {
        show_help_window();
    }
    for (const browse_button& b : browse_buttons)
        if (b.id == id)
            browse(page, b);
    return 0;
}

// Needed though it does nothing: page_message calls every handler without testing for null.
INT_PTR on_notify(HWND, WPARAM, LPARAM)
{
    return 0;
}

const page_handlers handlers{on_init_dialog, on_command, on_notify};

INT_PTR CALLBACK cover_dialog_proc(HWND page, UINT message, WPARAM wp, LPARAM lp)
{
    return page_message(handlers, open_page, page, message, wp, lp);
}

} // namespace

tessaphon::window cover_page_object::make_page(tessaphon::window parent)
{
    return create_component_dialog(IDD_COVER_PAGE, parent, cover_dialog_proc, 0);
}

void cut_open_cover_page_off()
{
    // Leaves open_page null, so a second call does nothing.
    cut_page_off(open_page);
}

} // namespace scribbet

// Where there are no windows: the host is told that no page could be made, and there is never a
// window to show or to destroy.
#include "ui/component_dialog.h"
#include "ui/cover_page.h"
#include "ui/help_window.h"
#include "ui/outputs_page.h"
#include "ui/prefs_page.h"
#include "ui/resource.h"

namespace scribbet {

tessaphon::window create_component_dialog(std::uint32_t, tessaphon::window, dialog_proc, dialog_param)
{
    return nullptr;
}

tessaphon::window prefs_page_object::make_page(tessaphon::window parent)
{
    return create_component_dialog(IDD_PREFS_PAGE, parent, nullptr, 0);
}

void cut_open_page_off() {}

tessaphon::window outputs_page_object::make_page(tessaphon::window parent)
{
    return create_component_dialog(IDD_OUTPUTS_PAGE, parent, nullptr, 0);
}

void cut_open_outputs_page_off() {}

tessaphon::window cover_page_object::make_page(tessaphon::window parent)
{
    return create_component_dialog(IDD_COVER_PAGE, parent, nullptr, 0);
}

void cut_open_cover_page_off() {}

void show_help_window() {}

void cut_help_window_off() {}

} // namespace scribbet

#include "ui/component_dialog.h"

#include "frame/host_connection.h"
#include "frame/keep_loaded.h"
#include "tessaphon/utf8api.h"
#include "text/heap_object.h"

namespace scribbet {

tessaphon::window create_component_dialog(std::uint32_t template_id, tessaphon::window parent, dialog_proc proc,
                                          dialog_param param)
{
    return uCreateDialog(module_instance(), template_id, parent, proc, param);
}

namespace {

// Each dialog's hold lives in a property of the dialog, so that each gives back only what it took.
const wchar_t holds_library_property[] = L"scribbet holds the library";

} // namespace

void hold_library_for(HWND dialog)
{
    if (GetPropW(dialog, holds_library_property) != nullptr)
        return;
    auto* hold = heap_new<library_hold>();
    if (hold == nullptr)
        return;
    // Without the property the dialog could not give the hold back: it is not taken.
    if (SetPropW(dialog, holds_library_property, static_cast<HANDLE>(hold)))
        hold->take();
    else
        heap_delete(hold);
}

void release_library_held_by(HWND dialog)
{
    heap_delete(static_cast<library_hold*>(RemovePropW(dialog, holds_library_property)));
}

void cut_dialog_off(HWND dialog)
{
    SetWindowLongPtrW(dialog, DWLP_DLGPROC, 0);
    // The module is unloading: the hold gives back nothing now.
    heap_delete(static_cast<library_hold*>(RemovePropW(dialog, holds_library_property)));
}

INT_PTR page_message(const page_handlers& handlers, HWND& open_page, HWND page, UINT message, WPARAM wp, LPARAM lp)
{
    library_call running;
    switch (message) {
    case WM_INITDIALOG:
        hold_library_for(page);
        open_page = page;
        return handlers.init(page);
    case WM_COMMAND:
        return handlers.command(page, wp, lp);
    case WM_NOTIFY:
        return handlers.notify(page, wp, lp);
    case WM_DESTROY:
        if (page == open_page)
            open_page = nullptr;
        return 0;
    case WM_NCDESTROY:
        release_library_held_by(page);
        return 0;
    default:
        return 0;
    }
}

void cut_page_off(HWND& open_page)
{
    if (open_page != nullptr)
        cut_dialog_off(open_page);
    open_page = nullptr;
}

} // namespace scribbet

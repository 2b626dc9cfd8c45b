#include "ui/component_dialog.h"

#include "frame/host_connection.h"
#include "frame/keep_loaded.h"
#include "tessaphon/utf8api.h"

namespace scribbet {

tessaphon::window create_component_dialog(std::uint32_t template_id, tessaphon::window parent, dialog_proc proc,
                                          dialog_param param)
{
    return uCreateDialog(module_instance(), template_id, parent, proc, param);
}

namespace {

// Marks the dialogs that hold the library, so that each gives back only what it took.
const wchar_t holds_library_property[] = L"scribbet holds the library";

} // namespace

void hold_library_for(HWND dialog)
{
    if (GetPropW(dialog, holds_library_property) != nullptr)
        return;
    // Without the mark the dialog could not give the hold back: it is not taken.
    if (SetPropW(dialog, holds_library_property, reinterpret_cast<HANDLE>(1)))
        hold_library();
}

void release_library_held_by(HWND dialog)
{
    if (RemovePropW(dialog, holds_library_property) != nullptr)
        release_library();
}

void cut_dialog_off(HWND dialog)
{
    SetWindowLongPtrW(dialog, DWLP_DLGPROC, 0);
    RemovePropW(dialog, holds_library_property);
}

} // namespace scribbet

#pragma once
// The one way the component creates its dialogs. Main thread only.
#include <cstdint>

#include "tessaphon/window.h"

namespace scribbet {

#ifdef _WIN32
using dialog_proc = DLGPROC;
using dialog_param = LPARAM;
#else
using dialog_proc = std::intptr_t (*)(void* dialog, std::uint32_t message, std::uintptr_t wp, std::intptr_t lp);
using dialog_param = std::intptr_t;
#endif

// A modeless dialog from the component's own resources, initialised when this returns; none on
// failure, and always none where there are no windows.
tessaphon::window create_component_dialog(std::uint32_t template_id, tessaphon::window parent, dialog_proc proc,
                                          dialog_param param);

#ifdef _WIN32
// The system hands a dialog's messages to its procedure whether or not the host still has the
// library, so every dialog holds the library from its initialisation to its last message
// (WM_NCDESTROY). Each dialog is counted once.
void hold_library_for(HWND dialog);
void release_library_held_by(HWND dialog);
// Leaves the dialog to the system's default handling, so that none of its messages reaches this
// library again; nothing is sent. For the module as it unloads with a dialog still open.
void cut_dialog_off(HWND dialog);

// A preferences page's own answers to the messages it handles.
struct page_handlers {
    INT_PTR (*init)(HWND page);
    INT_PTR (*command)(HWND page, WPARAM wp, LPARAM lp);
    INT_PTR (*notify)(HWND page, WPARAM wp, LPARAM lp);
};
// The procedure every page shares: the library held from the initialisation to the last message,
// the open page kept in `open_page` (so that unloading can cut it off; the host destroys it
// otherwise), and every message answered 0, the initialisation included.
INT_PTR page_message(const page_handlers& handlers, HWND& open_page, HWND page, UINT message, WPARAM wp, LPARAM lp);
// The open page, if any, cut off (see cut_dialog_off).
void cut_page_off(HWND& open_page);
#endif

} // namespace scribbet

// The help window: one read-only text box that keeps filling the window as it is resized. It
// exists at most once, is owned by the host's main window and is registered with the host's
// dialog trackers while it exists, so that the host's message loop gives it keyboard navigation.
#include "ui/help_window.h"

#include <windows.h>

#include <commctrl.h>

#include "frame/host_connection.h"
#include "frame/host_lookup.h"
#include "frame/keep_loaded.h"
#include "tessaphon/utf8api.h"
#include "ui/component_dialog.h"
#include "ui/resource.h"

namespace scribbet {

namespace {

HWND help_window = nullptr;
// Taken at each creation: the box keeps its distance to the client edges from these.
RECT help_client_rect{};
RECT help_edit_rect{};

// The control's rectangle in the dialog's client coordinates.
RECT get_control_rect(HWND dialog, int id)
{
    RECT rect{};
    GetWindowRect(GetDlgItem(dialog, id), &rect);
    MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Grows or shrinks the control, in place, by as much as the client area has changed since the
// two initial rectangles were taken. No minimum: a window smaller than at first shrinks the box.
void fit_control_to_client(HWND dialog, int id, const RECT& initial_control, const RECT& initial_client)
{
    RECT current{};
    GetClientRect(dialog, &current);
    int width = (initial_control.right - initial_control.left) + (current.right - initial_client.right);
    int height = (initial_control.bottom - initial_control.top) + (current.bottom - initial_client.bottom);
    SetWindowPos(GetDlgItem(dialog, id), nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOMOVE);
}

// A multi-line box inside a dialog answers Escape by asking the dialog to close (it posts
// WM_CLOSE). The help window is closed only by its caption button, its system menu, Alt+F4 or the
// host, so its box lets Escape pass unseen.
constexpr UINT_PTR help_box_subclass_id = 1;

LRESULT CALLBACK help_box_proc(HWND box, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR)
{
    library_call running;
    switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
        if (wparam == VK_ESCAPE)
            return 0;
        break;
    case WM_NCDESTROY:
        RemoveWindowSubclass(box, help_box_proc, help_box_subclass_id);
        break;
    default:
        break;
    }
    return DefSubclassProc(box, message, wparam, lparam);
}

INT_PTR on_init_dialog(HWND window)
{
    if (help_window != nullptr) {
        // Only one help window may exist; the new one is ended before anything knows of it.
        EndDialog(window, 0);
        return 0;
    }
    hold_library_for(window);
    track_dialog(window, true);
    help_window = window;
    uSetDlgItemText(window, IDC_HELP_TEXT, help_text);
    SetWindowSubclass(GetDlgItem(window, IDC_HELP_TEXT), help_box_proc, help_box_subclass_id, 0);
    GetClientRect(window, &help_client_rect);
    help_edit_rect = get_control_rect(window, IDC_HELP_TEXT);
    // Let the system focus the first control.
    return 1;
}

INT_PTR on_size(HWND window)
{
    fit_control_to_client(window, IDC_HELP_TEXT, help_edit_rect, help_client_rect);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE);
    return 0;
}

INT_PTR on_close(HWND window)
{
    // Forgotten first, so that its last message leaves the trackers to this close.
    if (window == help_window)
        help_window = nullptr;
    DestroyWindow(window);
    track_dialog(window, false);
    return 0;
}

// The window may end without a close of its own, with its owner: it is then forgotten here and
// by the host's trackers all the same.
INT_PTR on_final_message(HWND window)
{
    if (window == help_window) {
        help_window = nullptr;
        track_dialog(window, false);
    }
    release_library_held_by(window);
    return 0;
}

// No command handling: Escape and Return do nothing; only closing the window ends it.
INT_PTR CALLBACK help_dialog_proc(HWND window, UINT message, WPARAM, LPARAM)
{
    library_call running;
    switch (message) {
    case WM_INITDIALOG:
        return on_init_dialog(window);
    case WM_SIZE:
        return on_size(window);
    case WM_CLOSE:
        return on_close(window);
    case WM_NCDESTROY:
        return on_final_message(window);
    default:
        return 0;
    }
}

} // namespace

void show_help_window()
{
    if (help_window != nullptr) {
        ShowWindow(help_window, SW_SHOW);
        SetForegroundWindow(help_window);
        return;
    }
    // The initialisation keeps the handle; a failure leaves none, and the next press tries again.
    create_component_dialog(IDD_HELP_WINDOW, main_window(), help_dialog_proc, 0);
    if (help_window == nullptr)
        return;
    // Focusing the box made the system select all of it and scroll to the caret at its end; a
    // fresh window starts at the top with nothing selected.
    SendDlgItemMessageW(help_window, IDC_HELP_TEXT, EM_SETSEL, 0, 0);
    SendDlgItemMessageW(help_window, IDC_HELP_TEXT, EM_SCROLLCARET, 0, 0);
}

void cut_help_window_off()
{
    if (help_window == nullptr)
        return;
    RemoveWindowSubclass(GetDlgItem(help_window, IDC_HELP_TEXT), help_box_proc, help_box_subclass_id);
    cut_dialog_off(help_window);
    help_window = nullptr;
}

} // namespace scribbet

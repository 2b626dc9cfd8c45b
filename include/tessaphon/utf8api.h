#pragma once
// The host's UTF-8 window library. Texts in and out are zero-terminated UTF-8 and stay the
// caller's; text_buffers are the caller's and filled only through their table. Every function
// is called on the thread that owns the window, which for the component is the host's main thread.
#include <cstdint>

#include "tessaphon/text_buffer_table.h"
#include "tessaphon/window.h"

#ifdef _WIN32
#include <windows.h>
#ifdef UTF8API_BUILD
#define UTF8API_EXPORT __declspec(dllexport)
#else
#define UTF8API_EXPORT __declspec(dllimport)
#endif
#else
#define UTF8API_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {

// Non-zero: file names go to the system as UTF-16; zero: as ANSI.
UTF8API_EXPORT int IsUnicode();

#ifdef _WIN32
// A modeless dialog from `module`'s template; the caller owns the window and destroys it.
UTF8API_EXPORT HWND uCreateDialog(HINSTANCE module, std::uint32_t template_id, HWND parent, DLGPROC proc, LPARAM param);
// SendMessage, unchanged.
UTF8API_EXPORT LRESULT uSendMessage(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);
// A message whose LPARAM is a text, handed to the window in the system's own form.
UTF8API_EXPORT LRESULT uSendMessageText(HWND wnd, UINT msg, WPARAM wp, const char* text);
// SendDlgItemMessage, unchanged.
UTF8API_EXPORT LRESULT uSendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wp, LPARAM lp);
// Sets the control's text.
UTF8API_EXPORT BOOL uSetDlgItemText(HWND dialog, int id, const char* text);
// Sets `out` to the control's text.
UTF8API_EXPORT BOOL uGetDlgItemText(HWND dialog, int id, tessaphon::text_buffer* out);
// Sets `out` to the window's text.
UTF8API_EXPORT BOOL uGetWindowText(HWND wnd, tessaphon::text_buffer* out);
// The system's file dialog; `path` holds the initial name in and the chosen name out.
UTF8API_EXPORT BOOL uGetOpenFileName(HWND parent, const char* filter, int filter_index, const char* default_ext,
                                     const char* title, const char* initial_dir, tessaphon::text_buffer* path,
                                     BOOL save);
// ShellExecute with UTF-8 texts.
UTF8API_EXPORT HINSTANCE uShellExecute(HWND wnd, const char* operation, const char* file, const char* params,
                                       const char* dir, int show);
#endif
}

#pragma once
// The host's UTF-8 window library. Texts in and out are zero-terminated UTF-8; text_buffers are
// filled only through their table.
#include <cstdint>

#include "frame/window.h"
#include "text/text_interface.h"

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
UTF8API_EXPORT HWND uCreateDialog(HINSTANCE module, std::uint32_t template_id, HWND parent, DLGPROC proc, LPARAM param);
UTF8API_EXPORT LRESULT uSendMessage(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);
UTF8API_EXPORT LRESULT uSendMessageText(HWND wnd, UINT msg, WPARAM wp, const char* text);
UTF8API_EXPORT LRESULT uSendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wp, LPARAM lp);
UTF8API_EXPORT BOOL uSetDlgItemText(HWND dialog, int id, const char* text);
UTF8API_EXPORT BOOL uGetDlgItemText(HWND dialog, int id, tessaphon::text_buffer* out);
UTF8API_EXPORT BOOL uGetWindowText(HWND wnd, tessaphon::text_buffer* out);
UTF8API_EXPORT BOOL uGetOpenFileName(HWND parent, const char* filter, int filter_index, const char* default_ext,
                                     const char* title, const char* initial_dir, tessaphon::text_buffer* path,
                                     BOOL save);
UTF8API_EXPORT HINSTANCE uShellExecute(HWND wnd, const char* operation, const char* file, const char* params,
                                       const char* dir, int show);
#endif
}

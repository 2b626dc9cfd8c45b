// The UTF-8 window library over the wide Win32 API: texts are converted at this boundary, in
// both directions, and text_buffers are filled only through their table.
#include <windows.h>

#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <string>
#include <vector>

#include "utf8api/utf8api_options.h"
#include "utf8api/utf8api_stubs.h"

using namespace utf8api_internal;

namespace {

// Invalid UTF-8 becomes U+FFFD, as the system converts it.
std::wstring widen(const char* text)
{
    if (text == nullptr || *text == 0)
        return {};
    int units = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (units <= 1)
        return {};
    std::wstring out(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), units);
    out.resize(static_cast<std::size_t>(units - 1));
    return out;
}

std::string narrow(const wchar_t* text, int units)
{
    if (text == nullptr || units <= 0)
        return {};
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text, units, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_UTF8, 0, text, units, out.data(), bytes, nullptr, nullptr);
    return out;
}

// A null text stays null for the system (ShellExecute's "default operation" and the like).
const wchar_t* or_null(const char* text, const std::wstring& wide)
{
    return text != nullptr ? wide.c_str() : nullptr;
}

void fill(tessaphon::text_buffer* out, const std::string& text)
{
    out->set(text.c_str(), static_cast<std::uint32_t>(text.size()));
}

// "Text Files (*.txt)|*.txt|All Files (*.*)|*.*" becomes the system's pairs of zero-terminated
// texts, ended by an empty one.
std::wstring dialog_filter(const char* filter)
{
    std::wstring out = widen(filter);
    for (wchar_t& c : out)
        if (c == L'|')
            c = L'\0';
    out.push_back(L'\0');
    out.push_back(L'\0');
    return out;
}

} // namespace

extern "C" {

HWND uCreateDialog(HINSTANCE module, std::uint32_t template_id, HWND parent, DLGPROC proc, LPARAM param)
{
    // WM_INITDIALOG runs inside this call, so the dialog is initialised when it returns.
    return CreateDialogParamW(module, MAKEINTRESOURCEW(template_id), parent, proc, param);
}

LRESULT uSendMessage(HWND wnd, UINT msg, WPARAM wp, LPARAM lp)
{
    return SendMessageW(wnd, msg, wp, lp);
}

LRESULT uSendMessageText(HWND wnd, UINT msg, WPARAM wp, const char* text)
{
    std::wstring wide = widen(text);
    return SendMessageW(wnd, msg, wp, reinterpret_cast<LPARAM>(or_null(text, wide)));
}

LRESULT uSendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wp, LPARAM lp)
{
    return SendDlgItemMessageW(dialog, id, msg, wp, lp);
}

BOOL uSetDlgItemText(HWND dialog, int id, const char* text)
{
    return SetDlgItemTextW(dialog, id, widen(text).c_str());
}

BOOL uGetWindowText(HWND wnd, tessaphon::text_buffer* out)
{
    if (out == nullptr || wnd == nullptr || !IsWindow(wnd))
        return FALSE;
    int length = GetWindowTextLengthW(wnd);
    std::vector<wchar_t> buffer(static_cast<std::size_t>(length) + 1, L'\0');
    int got = length > 0 ? GetWindowTextW(wnd, buffer.data(), length + 1) : 0;
    fill(out, narrow(buffer.data(), got));
    return TRUE;
}

BOOL uGetDlgItemText(HWND dialog, int id, tessaphon::text_buffer* out)
{
    HWND control = GetDlgItem(dialog, id);
    return control != nullptr ? uGetWindowText(control, out) : FALSE;
}

BOOL uGetOpenFileName(HWND parent, const char* filter, int filter_index, const char* default_ext, const char* title,
                      const char* initial_dir, tessaphon::text_buffer* path, BOOL save)
{
    file_dialog_record& record = file_dialog();
    ++record.calls;
    record.fields[0] = text_or_empty(filter);
    record.fields[1] = text_or_empty(default_ext);
    record.fields[2] = text_or_empty(title);
    record.fields[3] = path != nullptr ? text_or_empty(path->get_text()) : "";
    record.fields[4] = text_or_empty(initial_dir);
    if (path == nullptr)
        return FALSE;
    if (record.mode == 1) {
        fill(path, record.answer);
        return TRUE;
    }
    if (record.mode == 2)
        return FALSE;

    std::wstring filters = dialog_filter(filter);
    std::wstring ext = widen(default_ext);
    std::wstring caption = widen(title);
    std::wstring folder = widen(initial_dir);
    // Room for long paths; the proposed path is cut to fit.
    std::vector<wchar_t> file(32768, L'\0');
    std::wstring proposed = widen(path->get_text());
    proposed.copy(file.data(), std::min(proposed.size(), file.size() - 1));

    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = parent;
    ofn.lpstrFilter = filter != nullptr ? filters.c_str() : nullptr;
    ofn.nFilterIndex = filter_index > 0 ? static_cast<DWORD>(filter_index) : 1;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrInitialDir = or_null(initial_dir, folder);
    ofn.lpstrTitle = or_null(title, caption);
    ofn.lpstrDefExt = or_null(default_ext, ext);
    ofn.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | (save ? 0 : OFN_FILEMUSTEXIST);
    BOOL chosen = save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
    if (!chosen)
        return FALSE; // cancelled or failed: the buffer keeps its path
    fill(path, narrow(file.data(), static_cast<int>(wcslen(file.data()))));
    return TRUE;
}

HINSTANCE uShellExecute(HWND wnd, const char* operation, const char* file, const char* params, const char* dir,
                        int show)
{
    shell_record& record = shell();
    ++record.calls;
    record.last_file = text_or_empty(file);
    if (record.stubbed)
        return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(33)); // above 32: success
    std::wstring op = widen(operation), f = widen(file), p = widen(params), d = widen(dir);
    return ShellExecuteW(wnd, or_null(operation, op), or_null(file, f), or_null(params, p), or_null(dir, d), show);
}
}

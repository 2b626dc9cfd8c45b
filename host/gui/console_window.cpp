#include "gui/console_window.h"

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/win32_text.h"
#include "gui/main_window.h"

namespace tessaphon_host {

namespace {
constexpr UINT_PTR catch_up_timer = 0x7E51;
constexpr UINT catch_up_ms = 200;
constexpr int details_height = 84;
// The first three columns keep their widths; the message column takes the rest, never less.
constexpr int fixed_columns[] = {90, 70, 90};
constexpr int least_message_width = 160;
const wchar_t window_class[] = L"tessaphon_console";
} // namespace

const wchar_t* severity_name(std::int32_t severity)
{
    if (severity >= 3)
        return L"error";
    if (severity == 2)
        return L"warning";
    return L"info";
}

console_window::console_window(host_app& app) : app_(app) {}

console_window::~console_window()
{
    close();
    if (font_ != nullptr)
        DeleteObject(font_);
}

bool console_window::open(HWND owner)
{
    if (window_ != nullptr) {
        ShowWindow(window_, SW_SHOWNORMAL);
        SetForegroundWindow(window_);
        return true;
    }
    static bool registered = false;
    if (!registered)
        registered = register_window_class(window_class, &console_window::procedure, COLOR_WINDOW);
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&icc);
    // Owned, not a child: it stays above the main window but moves on its own.
    window_ = CreateWindowExW(0, window_class, L"Console", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 720, 400,
                              owner, nullptr, GetModuleHandleW(nullptr), this);
    if (window_ == nullptr)
        return false;
    list_ = CreateWindowExW(0, WC_LISTVIEWW, L"",
                            WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_NOSORTHEADER | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
                            0, 0, 10, 10, window_, nullptr, GetModuleHandleW(nullptr), nullptr);
    details_ = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                               WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0, 0,
                               10, 10, window_, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (font_ == nullptr) {
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof metrics;
        if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
            font_ = CreateFontIndirectW(&metrics.lfMessageFont);
    }
    if (font_ != nullptr)
        for (HWND control : {list_, details_})
            SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    ListView_SetExtendedListViewStyle(list_, LVS_EX_FULLROWSELECT);
    const std::pair<const wchar_t*, int> columns[] = {{L"Time", fixed_columns[0]},
                                                      {L"Severity", fixed_columns[1]},
                                                      {L"Source", fixed_columns[2]},
                                                      {L"Message", least_message_width}};
    int at = 0;
    for (const auto& c : columns) {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = const_cast<wchar_t*>(c.first);
        column.cx = c.second;
        SendMessageW(list_, LVM_INSERTCOLUMNW, static_cast<WPARAM>(at++), reinterpret_cast<LPARAM>(&column));
    }
    place_window(window_, owner, placement::beside);
    RECT area{};
    GetClientRect(window_, &area);
    lay_out(area.right, area.bottom);
    shown_ = 0;
    catch_up();
    SetTimer(window_, catch_up_timer, catch_up_ms, nullptr);
    ShowWindow(window_, SW_SHOW);
    return true;
}

void console_window::close()
{
    if (window_ != nullptr) {
        HWND w = window_;
        window_ = nullptr;
        list_ = nullptr;
        details_ = nullptr;
        SetWindowLongPtrW(w, GWLP_USERDATA, 0);
        DestroyWindow(w);
    }
}

void console_window::catch_up()
{
    if (list_ == nullptr)
        return;
    const std::vector<log_entry>& lines = app_.console().lines();
    if (shown_ >= lines.size())
        return;
    for (; shown_ < lines.size(); ++shown_) {
        const log_entry& e = lines[shown_];
        std::wstring cells[] = {widen(e.time), std::to_wstring(e.severity) + L" " + severity_name(e.severity),
                                widen(e.source), widen(e.message)};
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = static_cast<int>(shown_);
        item.pszText = cells[0].data();
        SendMessageW(list_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        for (int column = 1; column < 4; ++column) {
            LVITEMW sub{};
            sub.iSubItem = column;
            sub.pszText = cells[column].data();
            SendMessageW(list_, LVM_SETITEMTEXTW, shown_, reinterpret_cast<LPARAM>(&sub));
        }
    }
    SendMessageW(list_, LVM_ENSUREVISIBLE, shown_ - 1, FALSE);
    // A new line may bring the scroll bar, which takes from the message column.
    RECT area{};
    GetClientRect(window_, &area);
    lay_out(area.right, area.bottom);
}

void console_window::lay_out(int width, int height)
{
    if (list_ == nullptr)
        return;
    const int list_height = std::max(0, height - details_height);
    MoveWindow(list_, 0, 0, width, list_height, TRUE);
    MoveWindow(details_, 0, list_height, width, height - list_height, TRUE);
    RECT inside{};
    GetClientRect(list_, &inside);
    int rest = inside.right;
    for (int w : fixed_columns)
        rest -= w;
    int message = std::max(least_message_width, rest);
    if (SendMessageW(list_, LVM_GETCOLUMNWIDTH, 3, 0) != message)
        SendMessageW(list_, LVM_SETCOLUMNWIDTH, 3, MAKELPARAM(message, 0));
}

void console_window::show_details(int row)
{
    const std::vector<log_entry>& lines = app_.console().lines();
    if (row < 0 || static_cast<std::size_t>(row) >= lines.size() || details_ == nullptr)
        return;
    const log_entry& e = lines[static_cast<std::size_t>(row)];
    // The edit control breaks lines at CR LF only.
    std::wstring text = widen(e.time) + L"  " + std::to_wstring(e.severity) + L" " + severity_name(e.severity) + L"  " +
                        widen(e.source) + L"\r\n";
    for (wchar_t c : widen(e.message)) {
        if (c == L'\n')
            text += L'\r';
        if (c != L'\r')
            text += c;
    }
    SetWindowTextW(details_, text.c_str());
}

LRESULT CALLBACK console_window::procedure(HWND window, UINT message, WPARAM wp, LPARAM lp)
{
    if (message == WM_NCCREATE)
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
    auto* self = reinterpret_cast<console_window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr)
        return DefWindowProcW(window, message, wp, lp);
    return self->handle_message(window, message, wp, lp);
}

LRESULT console_window::handle_message(HWND window, UINT message, WPARAM wp, LPARAM lp)
{
    switch (message) {
    case WM_TIMER:
        if (wp == catch_up_timer) {
            catch_up();
            return 0;
        }
        break;
    case WM_SIZE:
        lay_out(LOWORD(lp), HIWORD(lp));
        return 0;
    case WM_NOTIFY: {
        auto* change = reinterpret_cast<NMLISTVIEW*>(lp);
        if (change->hdr.hwndFrom == list_ && change->hdr.code == LVN_ITEMCHANGED &&
            (change->uNewState & LVIS_SELECTED) != 0 && (change->uOldState & LVIS_SELECTED) == 0)
            show_details(change->iItem);
        break;
    }
    case WM_CLOSE:
        close();
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wp, lp);
}

} // namespace tessaphon_host

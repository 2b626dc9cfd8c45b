#include "gui/main_window.h"

#include <algorithm>

#include "core/host_app.h"

namespace tessaphon_host {

bool register_window_class(const wchar_t* name, WNDPROC procedure, int background)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(background + 1));
    wc.lpszClassName = name;
    return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

void place_window(HWND window, HWND owner, placement where)
{
    HMONITOR monitor = MonitorFromWindow(owner != nullptr ? owner : window, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    RECT area{};
    if (GetMonitorInfoW(monitor, &info))
        area = info.rcWork;
    else
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    RECT own = area;
    if (owner != nullptr)
        GetWindowRect(owner, &own);
    RECT mine{};
    GetWindowRect(window, &mine);
    const LONG width = mine.right - mine.left;
    const LONG height = mine.bottom - mine.top;
    LONG x = own.left + (own.right - own.left - width) / 2;
    LONG y = own.top + (own.bottom - own.top - height) / 2;
    if (where == placement::beside && owner != nullptr) {
        if (own.bottom + height <= area.bottom) {
            x = own.left;
            y = own.bottom;
        } else if (own.right + width <= area.right) {
            x = own.right;
            y = own.top;
        }
    }
    x = std::max(area.left, std::min(x, area.right - width));
    y = std::max(area.top, std::min(y, area.bottom - height));
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

namespace {
const wchar_t window_class[] = L"tessaphon_main";

bool register_class()
{
    static bool registered = false;
    if (!registered)
        registered = register_window_class(window_class, DefWindowProcW, COLOR_WINDOW); // proc replaced in create()
    return registered;
}
} // namespace

main_window::~main_window()
{
    destroy();
}

bool main_window::create(const std::wstring& title)
{
    if (window_ != nullptr)
        return true;
    if (!register_class())
        return false;
    window_ = CreateWindowExW(0, window_class, title.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 760,
                              480, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window_ == nullptr)
        return false;
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&main_window::procedure));
    bar_ = CreateMenu();
    SetMenu(window_, bar_);
    place_window(window_, nullptr);
    return true;
}

void main_window::show()
{
    if (window_ != nullptr) {
        ShowWindow(window_, SW_SHOW);
        UpdateWindow(window_);
    }
}

void main_window::destroy()
{
    if (window_ != nullptr) {
        HWND w = window_;
        window_ = nullptr;
        SetWindowLongPtrW(w, GWLP_USERDATA, 0);
        DestroyWindow(w); // the menu bar goes with it
    }
    bar_ = nullptr;
    popups_.clear();
}

HMENU main_window::menu_popup(const std::wstring& menu)
{
    for (const popup& p : popups_)
        if (p.name == menu)
            return p.menu;
    if (bar_ == nullptr)
        return nullptr;
    HMENU created = CreatePopupMenu();
    AppendMenuW(bar_, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(created), menu.c_str());
    popups_.push_back({menu, created});
    DrawMenuBar(window_);
    return created;
}

UINT main_window::register_command(std::function<void()> action)
{
    actions_.push_back(std::move(action));
    return first_command + static_cast<UINT>(actions_.size() - 1);
}

void main_window::add_menu_item(const std::wstring& menu, const std::wstring& item, std::function<void()> action)
{
    HMENU target = menu_popup(menu);
    if (target == nullptr)
        return;
    if (item == L"-") {
        AppendMenuW(target, MF_SEPARATOR, 0, nullptr);
        return;
    }
    AppendMenuW(target, MF_STRING, register_command(std::move(action)), item.c_str());
}

LRESULT CALLBACK main_window::procedure(HWND window, UINT message, WPARAM wp, LPARAM lp)
{
    auto* self = reinterpret_cast<main_window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr)
        return DefWindowProcW(window, message, wp, lp);
    return self->handle_message(window, message, wp, lp);
}

LRESULT main_window::handle_message(HWND window, UINT message, WPARAM wp, LPARAM lp)
{
    if (extra_handler) {
        LRESULT result = 0;
        if (extra_handler(window, message, wp, lp, result))
            return result;
    }
    switch (message) {
    case WM_COMMAND: {
        UINT id = LOWORD(wp);
        if (HIWORD(wp) == 0 && id >= first_command && id - first_command < actions_.size()) {
            // Copy: the action may add menu items and so grow the list.
            std::function<void()> action = actions_[id - first_command];
            if (action)
                action();
            return 0;
        }
        break;
    }
    case WM_CLOSE:
        if (on_close)
            on_close();
        break; // DefWindowProc destroys the window
    case WM_DESTROY:
        window_ = nullptr;
        bar_ = nullptr;
        popups_.clear();
        if (on_destroyed)
            on_destroyed();
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wp, lp);
}

bool open_main_window(main_window& window, host_app& app)
{
    if (window.handle() == nullptr && !window.create(L"tessaphon"))
        return false;
    app.services().set_main_window(window.handle());
    window.on_close = [&app] { app.services().close_tracked_windows(false); };
    window.on_destroyed = [&app] { app.services().set_main_window(nullptr); };
    return true;
}

} // namespace tessaphon_host

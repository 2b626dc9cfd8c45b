#include "gui/preferences_window.h"

#include <algorithm>

#include "core/win32_text.h"
#include "gui/main_window.h"

namespace tessaphon_host {

namespace {

const wchar_t window_class[] = L"tessaphon_preferences";
constexpr int margin = 8;
constexpr int tree_width = 150;
constexpr int button_width = 75;
constexpr int button_height = 23;
constexpr int close_id = IDCANCEL;
constexpr int tree_id = 100;
// Until the first component page has been measured.
constexpr SIZE initial_area{500, 480};

bool register_class()
{
    static bool registered = false;
    // The procedure is replaced per window once the object is attached.
    if (!registered)
        registered = register_window_class(window_class, DefWindowProcW, COLOR_BTNFACE);
    return registered;
}

// The font the component's dialogs use, so that the host's controls beside them match.
HFONT make_dialog_font()
{
    HDC screen = GetDC(nullptr);
    int height = -MulDiv(8, GetDeviceCaps(screen, LOGPIXELSY), 72);
    ReleaseDC(nullptr, screen);
    return CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
}

std::string component_summary(host_app& app)
{
    std::string text = "Installed components:\r\n\r\n";
    text += app.components().name() + " " + app.components().version();
    return text;
}

} // namespace

preferences_window::preferences_window(host_app& app) : app_(app) {}

preferences_window::~preferences_window()
{
    close();
    if (font_ != nullptr)
        DeleteObject(font_);
}

bool preferences_window::open(HWND owner, const std::string& page_name)
{
    if (window_ != nullptr) {
        ShowWindow(window_, SW_SHOW);
        SetForegroundWindow(window_);
        select(page_name);
        return true;
    }
    if (!register_class())
        return false;
    if (font_ == nullptr)
        font_ = make_dialog_font();
    area_ = initial_area;
    DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    window_ =
        CreateWindowExW(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, window_class, L"Preferences", style, CW_USEDEFAULT,
                        CW_USEDEFAULT, 100, 100, owner, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window_ == nullptr)
        return false;
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&preferences_window::procedure));

    tree_ = CreateWindowExW(
        WS_EX_CLIENTEDGE, WC_TREEVIEWW, L"",
        WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS, 0, 0,
        0, 0, window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(tree_id)), GetModuleHandleW(nullptr), nullptr);
    close_button_ =
        CreateWindowExW(0, L"BUTTON", L"Close", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0, 0, window_,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(close_id)), GetModuleHandleW(nullptr), nullptr);
    host_panel_ = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | SS_LEFT, 0, 0, 0, 0, window_, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    for (HWND control : {tree_, close_button_, host_panel_})
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);

    fit_to_page(RECT{0, 0, area_.cx, area_.cy});
    collect_nodes();
    fill_tree();
    app_.services().track_host_window(window_, true);
    ShowWindow(window_, SW_SHOW);
    select(page_name);
    // Placed once the first page has given the window its size.
    place_window(window_, owner);
    SetFocus(tree_);
    return true;
}

void preferences_window::close()
{
    if (window_ != nullptr)
        DestroyWindow(window_);
}

// The tree follows the pages' parent names: each page goes under the node of its parent (another
// component page, such as a component's second page under its first), and a parent no component
// supplies becomes a node of the host's own. Parents come before their children, so that each page
// finds its parent's item when the tree is filled; a page in a ring of parents goes to the root.
void preferences_window::collect_nodes()
{
    nodes_.clear();
    std::vector<node> pages;
    for (tessaphon::prefs_page* page : app_.components().prefs_pages())
        pages.push_back({page->page_name() ? page->page_name() : "",
                         page->parent_page_name() ? page->parent_page_name() : "", page, nullptr});
    auto named = [](const std::vector<node>& list, const std::string& name) {
        return std::any_of(list.begin(), list.end(), [&](const node& n) { return n.name == name; });
    };
    for (const node& p : pages)
        if (!p.parent.empty() && !named(pages, p.parent) && !named(nodes_, p.parent))
            nodes_.push_back({p.parent, "", nullptr, nullptr});
    while (!pages.empty()) {
        auto ready = std::find_if(pages.begin(), pages.end(),
                                  [&](const node& p) { return p.parent.empty() || named(nodes_, p.parent); });
        if (ready == pages.end()) {
            ready = pages.begin();
            ready->parent.clear();
        }
        nodes_.push_back(*ready);
        pages.erase(ready);
    }
}

void preferences_window::fill_tree()
{
    TreeView_DeleteAllItems(tree_);
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        HTREEITEM parent = TVI_ROOT;
        for (const node& other : nodes_)
            if (!nodes_[i].parent.empty() && other.name == nodes_[i].parent && other.item != nullptr)
                parent = other.item;
        std::wstring text = widen(nodes_[i].name);
        TVINSERTSTRUCTW insert{};
        insert.hParent = parent;
        insert.hInsertAfter = TVI_LAST;
        insert.item.mask = TVIF_TEXT | TVIF_PARAM;
        insert.item.pszText = text.data();
        insert.item.lParam = static_cast<LPARAM>(i);
        nodes_[i].item =
            reinterpret_cast<HTREEITEM>(SendMessageW(tree_, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
        if (parent != TVI_ROOT)
            TreeView_Expand(tree_, parent, TVE_EXPAND);
    }
}

void preferences_window::select(const std::string& name)
{
    for (const node& n : nodes_)
        if (n.name == name && n.page != nullptr) {
            TreeView_SelectItem(tree_, n.item);
            return;
        }
    for (const node& n : nodes_)
        if (n.page != nullptr) {
            TreeView_SelectItem(tree_, n.item);
            return;
        }
}

void preferences_window::drop_page()
{
    if (page_ == nullptr)
        return;
    HWND old = page_;
    page_ = nullptr;
    DestroyWindow(old);
}

void preferences_window::show_node(std::size_t index)
{
    drop_page();
    ShowWindow(host_panel_, SW_HIDE);
    if (index >= nodes_.size())
        return;
    const node& chosen = nodes_[index];
    if (chosen.page == nullptr) {
        SetWindowTextW(host_panel_, widen(component_summary(app_)).c_str());
        ShowWindow(host_panel_, SW_SHOW);
        return;
    }
    // The page is created hidden; the host places and shows it.
    HWND made = chosen.page->create_page(window_);
    if (made == nullptr) {
        SetWindowTextW(host_panel_, L"This page could not be created.");
        ShowWindow(host_panel_, SW_SHOW);
        return;
    }
    page_ = made;
    // Keyboard navigation runs over this window and the page's controls as one, as in a property
    // sheet: the window's dialog messages then reach into the page.
    SetWindowLongPtrW(page_, GWL_EXSTYLE, GetWindowLongPtrW(page_, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
    RECT rect{};
    GetWindowRect(page_, &rect);
    fit_to_page(RECT{0, 0, rect.right - rect.left, rect.bottom - rect.top});
    SetWindowPos(page_, HWND_TOP, margin + tree_width + margin, margin, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
}

// Lays the window out around a page area big enough for every page shown so far.
void preferences_window::fit_to_page(const RECT& page_rect)
{
    area_.cx = std::max<LONG>(area_.cx, page_rect.right - page_rect.left);
    area_.cy = std::max<LONG>(area_.cy, page_rect.bottom - page_rect.top);
    int left = margin + tree_width + margin;
    int client_w = left + area_.cx + margin;
    int client_h = margin + area_.cy + margin + button_height + margin;
    RECT frame{0, 0, client_w, client_h};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_EXSTYLE)));
    SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    MoveWindow(tree_, margin, margin, tree_width, area_.cy, TRUE);
    MoveWindow(host_panel_, left, margin, area_.cx, area_.cy, TRUE);
    MoveWindow(close_button_, client_w - margin - button_width, client_h - margin - button_height, button_width,
               button_height, TRUE);
}

void preferences_window::on_destroyed()
{
    drop_page();
    app_.services().track_host_window(window_, false);
    window_ = nullptr;
    tree_ = nullptr;
    close_button_ = nullptr;
    host_panel_ = nullptr;
    nodes_.clear();
    if (on_closed)
        on_closed();
}

LRESULT CALLBACK preferences_window::procedure(HWND window, UINT message, WPARAM wp, LPARAM lp)
{
    auto* self = reinterpret_cast<preferences_window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr)
        return DefWindowProcW(window, message, wp, lp);
    return self->handle_message(window, message, wp, lp);
}

LRESULT preferences_window::handle_message(HWND window, UINT message, WPARAM wp, LPARAM lp)
{
    switch (message) {
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lp);
        if (header->hwndFrom == tree_ && header->code == TVN_SELCHANGEDW) {
            const auto* change = reinterpret_cast<const NMTREEVIEWW*>(lp);
            show_node(static_cast<std::size_t>(change->itemNew.lParam));
            return 0;
        }
        break;
    }
    case WM_COMMAND:
        if (LOWORD(wp) == close_id && HIWORD(wp) == BN_CLICKED) {
            close();
            return 0;
        }
        break;
    case WM_CLOSE:
        close();
        return 0;
    case WM_DESTROY:
        on_destroyed();
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wp, lp);
}

} // namespace tessaphon_host

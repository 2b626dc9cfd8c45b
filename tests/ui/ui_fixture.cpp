#include "ui_fixture.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "core/win32_text.h"
#include "ui/resource.h"

namespace ui_test {

namespace {

std::wstring program_folder()
{
    wchar_t path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring full(path, n);
    return full.substr(0, full.find_last_of(L"\\/") + 1);
}

const tessaphon_host::settings_record* find_record(const std::vector<tessaphon_host::settings_record>& records,
                                                   const std::string& key)
{
    for (const auto& record : records)
        if (record.key == key)
            return &record;
    return nullptr;
}

} // namespace

std::string utf8(const std::wstring& text)
{
    return tessaphon_host::narrow(text);
}
std::wstring wide(const std::string& text)
{
    return tessaphon_host::widen(text);
}

std::int32_t stored_int(tessaphon_host::host_app& app, const std::string& key)
{
    auto records = tessaphon_host::parse_settings_block(app.components().save_settings());
    const auto* record = find_record(records, key);
    if (record == nullptr || record->data.size() != 4)
        return INT32_MIN;
    const auto& d = record->data;
    return static_cast<std::int32_t>(d[0] | (std::uint32_t{d[1]} << 8) | (std::uint32_t{d[2]} << 16) |
                                     (std::uint32_t{d[3]} << 24));
}

std::string stored_text(tessaphon_host::host_app& app, const std::string& key)
{
    auto records = tessaphon_host::parse_settings_block(app.components().save_settings());
    const auto* record = find_record(records, key);
    return record == nullptr ? "<missing>" : std::string(record->data.begin(), record->data.end());
}

// The program's output files go to a scratch folder of its own under the system's temporary
// folder, made at the first use and removed when the program ends.
const std::wstring& scratch_folder()
{
    struct folder {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("scribbet-ui-" + std::to_string(GetCurrentProcessId()));
        folder() { std::filesystem::create_directories(path); }
        ~folder()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const folder made;
    static const std::wstring text = made.path.wstring() + L"\\";
    return text;
}

std::string output_path(const std::string& name)
{
    std::string path = utf8(scratch_folder()) + name;
    DeleteFileW(wide(path).c_str());
    return path;
}

bool file_exists(const std::string& path)
{
    return GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::uint8_t> bytes_of(const std::string& text)
{
    return {text.begin(), text.end()};
}

std::string window_text(HWND window)
{
    int n = GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
    n = GetWindowTextW(window, text.data(), n + 1);
    text.resize(static_cast<std::size_t>(n));
    return utf8(text);
}

namespace {
struct title_search {
    const wchar_t* caption;
    std::vector<HWND> found;
};

BOOL CALLBACK match_title(HWND window, LPARAM lp)
{
    auto* search = reinterpret_cast<title_search*>(lp);
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    if (std::wstring(text) == search->caption)
        search->found.push_back(window);
    return TRUE;
}
} // namespace

std::vector<HWND> windows_titled(const wchar_t* caption)
{
    title_search search{caption, {}};
    EnumThreadWindows(GetCurrentThreadId(), match_title, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

namespace {
// Under Wine without a window manager every top-level window that is hidden or destroyed costs
// a two-second wait for a manager that never answers. A desktop of the program's own, which Wine
// makes a virtual desktop when its size is registered, keeps the windows off the X server's
// manager. On Windows the desktop is simply a new one.
class own_desktop : public testing::Environment {
public:
    void SetUp() override
    {
        const wchar_t name[] = L"scribbet_ui_test";
        const wchar_t size[] = L"1280x1024";
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\Explorer\\Desktops", 0, nullptr, 0, KEY_SET_VALUE,
                            nullptr, &key, nullptr) == ERROR_SUCCESS) {
            RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(size), sizeof size);
            RegCloseKey(key);
        }
        if (HDESK desktop = CreateDesktopW(name, nullptr, nullptr, 0, GENERIC_ALL, nullptr))
            SetThreadDesktop(desktop);
    }
};
const auto* desktop_environment = testing::AddGlobalTestEnvironment(new own_desktop);
} // namespace

session::session(int dialog_trackers)
{
    tessaphon_host::host_options options;
    options.dialog_trackers = dialog_trackers;
    options.echo_console = false;
    app_ = std::make_unique<tessaphon_host::host_app>(options);
    tessaphon_host::open_main_window(main_, *app_);
    loaded_ = app_->load(utf8(program_folder()) + "scribbet.dll");
}

session::~session()
{
    if (page_ != nullptr && IsWindow(page_))
        DestroyWindow(page_);
    // The help window outlives the page; it must be gone before the library is.
    for (HWND window : app_->services().tracked_windows())
        if (IsWindow(window))
            SendMessageW(window, WM_CLOSE, 0, 0);
    app_->shutdown();
    app_->unload();
}

HWND session::open()
{
    if (!app_->started())
        app_->start();
    tessaphon::prefs_page* prefs = app_->components().prefs_page();
    if (prefs == nullptr)
        return nullptr;
    page_ = prefs->create_page(app_->services().main_window());
    if (page_ != nullptr)
        ShowWindow(page_, SW_SHOW);
    return page_;
}

HWND session::open(const std::string& page_name)
{
    if (!app_->started())
        app_->start();
    for (tessaphon::prefs_page* prefs : app_->components().prefs_pages())
        if (page_name == prefs->page_name())
            page_ = prefs->create_page(app_->services().main_window());
    if (page_ != nullptr)
        ShowWindow(page_, SW_SHOW);
    return page_;
}

void session::click(int id)
{
    SendMessageW(item(id), BM_CLICK, 0, 0);
}

void session::type(int id, const std::string& characters)
{
    for (wchar_t c : wide(characters))
        SendMessageW(item(id), WM_CHAR, c, 0);
}

void session::paste_over(int id, const std::string& text)
{
    SendMessageW(item(id), EM_SETSEL, 0, -1);
    SendMessageW(item(id), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(wide(text).c_str()));
}

void session::set_box_text(int id, const std::string& text)
{
    SetWindowTextW(item(id), wide(text).c_str());
}

// A list tells its dialog of a person's choice with CBN_SELCHANGE; CB_SETCURSEL alone does not.
void session::choose(int id, int index)
{
    SendMessageW(item(id), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageW(page_, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(item(id)));
}

// A click on the tab itself, as the mouse gives it.
void session::pick_tab(int index, int tabs_id)
{
    HWND tabs = item(tabs_id);
    RECT r{};
    SendMessageW(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessageW(tabs, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(tabs, WM_LBUTTONUP, 0, at);
}

std::wstring tree_text(HWND tree, HTREEITEM item)
{
    wchar_t text[128] = {};
    TVITEMW tv{};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = text;
    tv.cchTextMax = 128;
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
    return text;
}

bool session::checked(int id) const
{
    return SendMessageW(item(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}
std::string session::text(int id) const
{
    return window_text(item(id));
}
int session::list_selection(int id) const
{
    return static_cast<int>(SendMessageW(item(id), CB_GETCURSEL, 0, 0));
}
int session::tab_selection() const
{
    return static_cast<int>(SendMessageW(item(IDC_SCRIPT_TABS), TCM_GETCURSEL, 0, 0));
}

HWND session::help_window() const
{
    std::vector<HWND> found = windows_titled(L"Scribbet help");
    return found.empty() ? nullptr : found.front();
}

} // namespace ui_test

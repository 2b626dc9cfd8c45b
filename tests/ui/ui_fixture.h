#pragma once
// The real component in the test host with its windows open, driven the way a person drives
// them: clicks, typing and list choices sent to the real controls. Windows only.
#include <windows.h>

#include <commctrl.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/host_app.h"
#include "gui/main_window.h"
#include "test_support.h"
#include "ui/resource.h"

namespace ui_test {

// What a stored text setting holds, or an int one, as the component would save it now.
std::int32_t stored_int(tessaphon_host::host_app& app, const std::string& key);
std::string stored_text(tessaphon_host::host_app& app, const std::string& key);

// Files, by UTF-8 path.
std::string output_path(const std::string& name); // in the program's scratch folder; removed first
bool file_exists(const std::string& path);
using test_support::file_bytes;
std::vector<std::uint8_t> bytes_of(const std::string& text);

std::string utf8(const std::wstring& text);
std::wstring wide(const std::string& text);

// Text of a window, as UTF-8.
std::string window_text(HWND window);
// Text of an item of a tree view (the preferences window's tree).
std::wstring tree_text(HWND tree, HTREEITEM item);
// Top-level windows of this thread with this caption.
std::vector<HWND> windows_titled(const wchar_t* caption);

// One loaded component with its host and main window. Settings set before open() reach the
// component through the stored block; open() starts the host and creates the page.
class session {
public:
    // `dialog_trackers`: how many dialog trackers the host offers.
    explicit session(int dialog_trackers = 1);
    ~session();
    session(const session&) = delete;
    session& operator=(const session&) = delete;

    tessaphon_host::host_app& app() { return *app_; }
    tessaphon_host::main_window& main() { return main_; }
    bool loaded() const { return loaded_; }
    void set(const std::string& key, std::int32_t value) { app_->set_component_setting(key, value); }
    void set(const std::string& key, const std::string& text) { app_->set_component_setting(key, text); }

    // Starts the host (unless started) and creates the page as a child of the main window, shown.
    HWND open();
    // The same with the component's page of that name, such as "More files".
    HWND open(const std::string& page_name);
    HWND page() const { return page_; }
    HWND item(int id) const { return GetDlgItem(page_, id); }

    // As a person would: click a button or check box; type characters one by one; replace all of
    // a box's text as a paste does; set a single-line box's text; choose a list entry; pick a tab.
    void click(int id);
    void type(int id, const std::string& characters);
    void paste_over(int id, const std::string& text);
    void set_box_text(int id, const std::string& text);
    void choose(int id, int index);
    void pick_tab(int index, int tabs_id = IDC_SCRIPT_TABS);
    bool checked(int id) const;
    std::string text(int id) const;
    int list_selection(int id) const;
    int tab_selection() const;

    // The help window, or null; the windows the dialog tracker holds.
    HWND help_window() const;

private:
    // Before the host: it outlives it, as in the program.
    tessaphon_host::main_window main_;
    std::unique_ptr<tessaphon_host::host_app> app_;
    bool loaded_ = false;
    HWND page_ = nullptr;
};

} // namespace ui_test

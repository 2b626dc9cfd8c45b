#pragma once
// The preferences window: a tree of pages on the left, the selected page on the right. A
// component's page is created (as a child of this window) when its node is selected and
// destroyed when another node is selected or the window closes.
#include <windows.h>

#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "core/host_app.h"

namespace tessaphon_host {

class preferences_window {
public:
    explicit preferences_window(host_app& app);
    ~preferences_window();
    preferences_window(const preferences_window&) = delete;
    preferences_window& operator=(const preferences_window&) = delete;

    // Creates the window (owned by `owner`), or brings it forward, and selects the named page.
    bool open(HWND owner, const std::string& page_name);
    void close();
    HWND handle() const { return window_; }
    HWND page() const { return page_; }
    // Called once the window has gone (its page with it).
    std::function<void()> on_closed;

private:
    // A node of the tree. `page` is the component's page service, or null for a node the host
    // draws itself (a parent that no component supplies, such as "Components").
    struct node {
        std::string name;
        std::string parent;
        tessaphon::prefs_page* page = nullptr;
        HTREEITEM item = nullptr;
    };

    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wp, LPARAM lp);
    LRESULT handle_message(HWND window, UINT message, WPARAM wp, LPARAM lp);
    void collect_nodes();
    void fill_tree();
    void select(const std::string& name);
    void show_node(std::size_t index);
    void drop_page();
    void fit_to_page(const RECT& page_rect);
    void on_destroyed();

    host_app& app_;
    HWND window_ = nullptr;
    HWND tree_ = nullptr;
    HWND close_button_ = nullptr;
    HWND page_ = nullptr;       // the component page shown, or null
    HWND host_panel_ = nullptr; // the host's own text for nodes without a page
    HFONT font_ = nullptr;
    std::vector<node> nodes_;
    SIZE area_{0, 0}; // the largest page shown so far
};

} // namespace tessaphon_host

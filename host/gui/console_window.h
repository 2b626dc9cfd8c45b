#pragma once
// View > Console: every console message (the component's and the host's own) with its time,
// severity and source, newest at the bottom. It shows what arrived before it was opened too. The
// message column takes whatever width the window has beyond the other three, and the message of
// the selected line is shown whole, wrapped, in a pane below the list.
#include <windows.h>

#include <cstddef>

#include "core/host_app.h"

namespace tessaphon_host {

class console_window {
public:
    explicit console_window(host_app& app);
    ~console_window();
    console_window(const console_window&) = delete;
    console_window& operator=(const console_window&) = delete;

    // Creates the window (owned by `owner`) or brings it forward.
    bool open(HWND owner);
    void close();
    HWND handle() const { return window_; }
    // The list of messages (a report list view: time, severity, source, message).
    HWND list() const { return list_; }
    // The pane that shows the selected message whole.
    HWND details() const { return details_; }
    // Adds the messages that arrived since the last call (a timer calls it too).
    void catch_up();

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wp, LPARAM lp);
    LRESULT handle_message(HWND window, UINT message, WPARAM wp, LPARAM lp);
    void lay_out(int width, int height);
    void show_details(int row);

    host_app& app_;
    HWND window_ = nullptr;
    HWND list_ = nullptr;
    HWND details_ = nullptr;
    HFONT font_ = nullptr;
    std::size_t shown_ = 0; // console lines already in the list
};

// "error", "warning" or "info": how the console names a severity.
const wchar_t* severity_name(std::int32_t severity);

} // namespace tessaphon_host

#include "gui/player_panel.h"

#include <commctrl.h>
#include <commdlg.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "core/playlist_file.h"
#include "core/win32_text.h"
#include "gui/main_window.h"

namespace tessaphon_host {

namespace {

constexpr UINT_PTR refresh_timer = 0x7E50;
constexpr UINT refresh_ms = 250;
// The volume slider runs over whole decibels, -100 dB (the player's silence) to 0.
constexpr int volume_steps = 100;

HFONT make_font()
{
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        return CreateFontIndirectW(&metrics.lfMessageFont);
    return nullptr;
}

HWND child(HWND parent, const wchar_t* cls, const wchar_t* text, DWORD style, int id, HFONT font)
{
    HWND w = CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    if (w != nullptr && font != nullptr)
        SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return w;
}

std::string tag_of(const track& t, const char* name)
{
    for (const auto& tag : t.tags) {
        if (tag.first.size() != std::strlen(name))
            continue;
        bool same = true;
        for (std::size_t i = 0; i < tag.first.size() && same; ++i) {
            char c = tag.first[i];
            same = (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) == name[i];
        }
        if (same)
            return tag.second;
    }
    return {};
}

std::wstring clock_text(double seconds)
{
    long long whole = seconds > 0 ? static_cast<long long>(seconds) : 0;
    wchar_t text[32];
    if (whole >= 3600)
        swprintf(text, 32, L"%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    else
        swprintf(text, 32, L"%lld:%02lld", whole / 60, whole % 60);
    return text;
}

std::wstring window_text(HWND w)
{
    int n = GetWindowTextLengthW(w);
    std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
    GetWindowTextW(w, text.data(), n + 1);
    text.resize(static_cast<std::size_t>(n));
    return text;
}

// "215", "3:35" or "1:02:03" as seconds; false for anything else.
bool parse_length(const std::wstring& text, double& seconds)
{
    if (text.empty())
        return false;
    double total = 0;
    std::size_t start = 0;
    int parts = 0;
    for (;;) {
        std::size_t colon = text.find(L':', start);
        std::wstring part = text.substr(start, colon == std::wstring::npos ? std::wstring::npos : colon - start);
        wchar_t* end = nullptr;
        double v = std::wcstod(part.c_str(), &end);
        if (part.empty() || end == part.c_str() || *end != 0 || !(v >= 0) || ++parts > 3)
            return false;
        total = total * 60 + v;
        if (colon == std::wstring::npos)
            break;
        start = colon + 1;
    }
    seconds = total;
    return std::isfinite(total);
}

} // namespace

// --- the window for an entry typed by hand ---------------------------------------------------

class entry_editor {
public:
    explicit entry_editor(host_app& app, HFONT font) : app_(app), font_(font) {}
    ~entry_editor() { close(); }

    bool open(HWND owner);
    void close();
    HWND handle() const { return window_; }

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wp, LPARAM lp);
    void add_entry();

    host_app& app_;
    HFONT font_;
    HWND window_ = nullptr;
};

bool entry_editor::open(HWND owner)
{
    if (window_ != nullptr) {
        SetForegroundWindow(window_);
        return true;
    }
    static bool registered = false;
    if (!registered)
        registered = register_window_class(L"tessaphon_entry", &entry_editor::procedure, COLOR_BTNFACE);
    window_ = CreateWindowExW(WS_EX_DLGMODALFRAME, L"tessaphon_entry", L"Add playlist entry",
                              WS_POPUP | WS_CAPTION | WS_SYSMENU, CW_USEDEFAULT, CW_USEDEFAULT, 420, 250, owner,
                              nullptr, GetModuleHandleW(nullptr), this);
    if (window_ == nullptr)
        return false;
    struct row {
        const wchar_t* label;
        int id;
    };
    const row rows[] = {{L"Path:", entry_path},
                        {L"Artist:", entry_artist},
                        {L"Title:", entry_title},
                        {L"Album:", entry_album},
                        {L"Length (m:ss):", entry_length}};
    int y = 12;
    for (const row& r : rows) {
        HWND label = child(window_, L"STATIC", r.label, 0, -1, font_);
        MoveWindow(label, 12, y + 3, 100, 20, FALSE);
        HWND box = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL,
                                   116, y, 280, 22, window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(r.id)),
                                   GetModuleHandleW(nullptr), nullptr);
        SendMessageW(box, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
        y += 30;
    }
    SetDlgItemTextW(window_, entry_length, L"3:00");
    HWND add = child(window_, L"BUTTON", L"Add", WS_TABSTOP | BS_DEFPUSHBUTTON, entry_add, font_);
    MoveWindow(add, 316, y + 2, 80, 26, FALSE);
    HWND note = child(window_, L"STATIC", L"", 0, entry_note, font_);
    MoveWindow(note, 12, y + 6, 296, 40, FALSE);
    app_.services().track_host_window(window_, true);
    place_window(window_, owner);
    ShowWindow(window_, SW_SHOW);
    SetFocus(GetDlgItem(window_, entry_path));
    return true;
}

void entry_editor::close()
{
    if (window_ != nullptr) {
        HWND w = window_;
        window_ = nullptr;
        app_.services().track_host_window(w, false);
        DestroyWindow(w);
    }
}

void entry_editor::add_entry()
{
    auto text = [this](int id) { return window_text(GetDlgItem(window_, id)); };
    track t;
    t.path = narrow(text(entry_path));
    if (t.path.empty()) {
        SetDlgItemTextW(window_, entry_note, L"Give the entry a path (any name will do: nothing is read).");
        return;
    }
    if (!parse_length(text(entry_length), t.length_seconds)) {
        SetDlgItemTextW(window_, entry_note, L"Write the length as seconds or m:ss, for example 3:35.");
        return;
    }
    // An empty box is a missing tag, as a file without that tag has none.
    const std::pair<const char*, int> tags[] = {
        {"artist", entry_artist}, {"title", entry_title}, {"album", entry_album}};
    for (const auto& tag : tags)
        if (std::wstring v = text(tag.second); !v.empty())
            t.tags.emplace_back(tag.first, narrow(v));
    app_.player().add_track(t);
    std::wstring note = L"Added as entry " + std::to_wstring(app_.player().playlist().size()) + L".";
    SetDlgItemTextW(window_, entry_note, note.c_str());
    SetDlgItemTextW(window_, entry_path, L"");
    SetDlgItemTextW(window_, entry_title, L"");
    SetFocus(GetDlgItem(window_, entry_path));
}

LRESULT CALLBACK entry_editor::procedure(HWND window, UINT message, WPARAM wp, LPARAM lp)
{
    if (message == WM_NCCREATE)
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
    auto* self = reinterpret_cast<entry_editor*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_COMMAND:
        if (self != nullptr && (LOWORD(wp) == entry_add || LOWORD(wp) == IDOK) && HIWORD(wp) == BN_CLICKED) {
            self->add_entry();
            return 0;
        }
        if (self != nullptr && LOWORD(wp) == IDCANCEL) {
            self->close();
            return 0;
        }
        break;
    case WM_CLOSE:
        if (self != nullptr) {
            self->close();
            return 0;
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wp, lp);
}

// --- the panel ---------------------------------------------------------------------------------

player_panel::player_panel(host_app& app) : app_(app) {}

player_panel::~player_panel()
{
    destroy();
}

bool player_panel::create(HWND main)
{
    if (main_ != nullptr)
        return true;
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&icc);
    main_ = main;
    font_ = make_font();
    const std::pair<const wchar_t*, int> buttons[] = {{L"Previous", panel_previous},
                                                      {L"Play", panel_play},
                                                      {L"Pause", panel_pause},
                                                      {L"Stop", panel_stop},
                                                      {L"Next", panel_next}};
    for (const auto& b : buttons)
        child(main, L"BUTTON", b.first, WS_TABSTOP | BS_PUSHBUTTON, b.second, font_);
    child(main, L"STATIC", L"Volume: 0 dB", SS_RIGHT, panel_volume_label, font_);
    HWND volume = child(main, TRACKBAR_CLASSW, L"", WS_TABSTOP | TBS_HORZ | TBS_NOTICKS, panel_volume, font_);
    SendMessageW(volume, TBM_SETRANGE, TRUE, MAKELPARAM(0, volume_steps));
    child(main, TRACKBAR_CLASSW, L"", WS_TABSTOP | TBS_HORZ | TBS_NOTICKS, panel_seek, font_);
    child(main, L"STATIC", L"0:00 / 0:00", SS_RIGHT, panel_time, font_);
    child(main, L"STATIC", L"Stopped", SS_LEFTNOWORDWRAP, panel_status, font_);
    child(main, L"STATIC", L"", SS_RIGHT, panel_alert, font_);
    HWND list = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                                WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 0,
                                0, 10, 10, main, reinterpret_cast<HMENU>(static_cast<INT_PTR>(panel_list)),
                                GetModuleHandleW(nullptr), nullptr);
    if (list == nullptr)
        return false;
    SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT);
    const std::pair<const wchar_t*, int> columns[] = {
        {L"#", 44}, {L"Artist", 150}, {L"Title", 190}, {L"Album", 150}, {L"Length", 60}};
    int at = 0;
    for (const auto& c : columns) {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = const_cast<wchar_t*>(c.first);
        column.cx = c.second;
        SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(at++), reinterpret_cast<LPARAM>(&column));
    }
    SetTimer(main, refresh_timer, refresh_ms, nullptr);
    layout();
    refresh();
    return true;
}

void player_panel::destroy()
{
    editor_.reset();
    if (main_ != nullptr && IsWindow(main_)) {
        KillTimer(main_, refresh_timer);
        for (int id = panel_previous; id <= panel_alert; ++id)
            if (HWND w = GetDlgItem(main_, id))
                DestroyWindow(w);
    }
    main_ = nullptr;
    if (font_ != nullptr)
        DeleteObject(font_);
    font_ = nullptr;
}

void player_panel::layout()
{
    RECT area{};
    GetClientRect(main_, &area);
    const int width = area.right;
    int x = 8;
    for (int id = panel_previous; id <= panel_next; ++id) {
        MoveWindow(GetDlgItem(main_, id), x, 8, 72, 26, TRUE);
        x += 76;
    }
    int volume_x = width - 8 - 130;
    MoveWindow(GetDlgItem(main_, panel_volume), volume_x, 10, 130, 24, TRUE);
    MoveWindow(GetDlgItem(main_, panel_volume_label), x + 4, 13, volume_x - x - 8, 20, TRUE);
    MoveWindow(GetDlgItem(main_, panel_seek), 8, 42, width - 16 - 130, 24, TRUE);
    MoveWindow(GetDlgItem(main_, panel_time), width - 8 - 126, 46, 126, 20, TRUE);
    MoveWindow(GetDlgItem(main_, panel_status), 12, 72, width - 24 - 330, 20, TRUE);
    MoveWindow(GetDlgItem(main_, panel_alert), width - 8 - 330, 72, 326, 20, TRUE);
    MoveWindow(GetDlgItem(main_, panel_list), 8, 96, width - 16, area.bottom - 104 > 40 ? area.bottom - 104 : 40, TRUE);
}

bool player_panel::owns(HWND control) const
{
    if (control == nullptr || GetParent(control) != main_)
        return false;
    int id = GetDlgCtrlID(control);
    return id >= panel_previous && id <= panel_alert;
}

int player_panel::selected_row() const
{
    return static_cast<int>(
        SendMessageW(GetDlgItem(main_, panel_list), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

void player_panel::fill_list()
{
    HWND list = GetDlgItem(main_, panel_list);
    std::vector<track> tracks = app_.player().playlist();
    int current = app_.player().current_index();
    int keep = selected_row();
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        // The playing (or paused) entry is marked in its number.
        std::wstring number = std::to_wstring(i + 1);
        if (static_cast<int>(i) == current)
            number = (app_.player().state() == play_state::paused ? L"|| " : L"> ") + number;
        std::wstring cells[] = {number, widen(tag_of(tracks[i], "artist")), widen(tag_of(tracks[i], "title")),
                                widen(tag_of(tracks[i], "album")), clock_text(tracks[i].length_seconds)};
        if (cells[2].empty()) // an untagged entry shows its file name
            cells[2] = widen(tracks[i].path.substr(tracks[i].path.find_last_of("/\\") + 1));
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = static_cast<int>(i);
        item.pszText = cells[0].data();
        SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        for (int column = 1; column < 5; ++column) {
            LVITEMW sub{};
            sub.iSubItem = column;
            sub.pszText = cells[column].data();
            SendMessageW(list, LVM_SETITEMTEXTW, i, reinterpret_cast<LPARAM>(&sub));
        }
    }
    if (keep >= 0 && keep < static_cast<int>(tracks.size())) {
        LVITEMW state{};
        state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        state.state = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(keep), reinterpret_cast<LPARAM>(&state));
    }
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
    shown_tracks_ = tracks.size();
    shown_current_ = current;
    shown_state_ = app_.player().state();
}

void player_panel::refresh()
{
    if (main_ == nullptr)
        return;
    if (app_.player().playlist().size() != shown_tracks_ || app_.player().current_index() != shown_current_ ||
        app_.player().state() != shown_state_)
        fill_list();
    std::vector<track> tracks = app_.player().playlist();
    int current = app_.player().current_index();
    const track* now = app_.player().state() != play_state::stopped && current >= 0 &&
                               static_cast<std::size_t>(current) < tracks.size()
                           ? &tracks[static_cast<std::size_t>(current)]
                           : nullptr;
    double length = now != nullptr ? now->length_seconds : 0;
    double at = app_.player().position();
    std::wstring time = clock_text(at) + L" / " + (length > 0 ? clock_text(length) : std::wstring(L"?"));
    SetDlgItemTextW(main_, panel_time, time.c_str());

    std::wstring status = L"Stopped";
    if (now != nullptr) {
        std::string artist = tag_of(*now, "artist"), title = tag_of(*now, "title");
        std::wstring what = title.empty() ? widen(now->path) : widen(artist.empty() ? title : artist + " - " + title);
        status = (app_.player().state() == play_state::paused ? L"Paused: " : L"Playing: ") + what + L"  (" +
                 std::to_wstring(current + 1) + L" of " + std::to_wstring(tracks.size()) + L")";
    } else if (tracks.empty()) {
        status = L"Stopped. The playlist is empty: File > Add files... or File > Add entry...";
    }
    if (window_text(GetDlgItem(main_, panel_status)) != status)
        SetDlgItemTextW(main_, panel_status, status.c_str());

    HWND seek = GetDlgItem(main_, panel_seek);
    if (!seeking_) {
        int top = length > 0 ? static_cast<int>(std::ceil(length)) : 0;
        SendMessageW(seek, TBM_SETRANGEMAX, TRUE, top);
        SendMessageW(seek, TBM_SETPOS, TRUE, static_cast<LPARAM>(at));
    }
    EnableWindow(seek, length > 0);
    int volume = volume_steps + app_.player().volume() / 100;
    HWND slider = GetDlgItem(main_, panel_volume);
    if (SendMessageW(slider, TBM_GETPOS, 0, 0) != volume && GetCapture() != slider)
        SendMessageW(slider, TBM_SETPOS, TRUE, volume);
    const std::vector<log_entry>& lines = app_.console().lines();
    if (console_open && console_open())
        seen_messages_ = lines.size();
    int warnings = 0, errors = 0;
    for (std::size_t i = seen_messages_; i < lines.size(); ++i) {
        if (lines[i].severity >= 3)
            ++errors;
        else if (lines[i].severity == 2)
            ++warnings;
    }
    std::wstring alert;
    auto count = [&alert](int n, const wchar_t* one, const wchar_t* many) {
        if (n > 0)
            alert += (alert.empty() ? L"" : L", ") + std::to_wstring(n) + L" " + (n == 1 ? one : many);
    };
    count(errors, L"error", L"errors");
    count(warnings, L"warning", L"warnings");
    if (!alert.empty())
        alert += L": View > Console";
    if (window_text(GetDlgItem(main_, panel_alert)) != alert)
        SetDlgItemTextW(main_, panel_alert, alert.c_str());

    wchar_t volume_text[48];
    swprintf(volume_text, 48, L"Volume: %.2f dB", app_.player().volume() / 100.0);
    if (window_text(GetDlgItem(main_, panel_volume_label)) != volume_text)
        SetDlgItemTextW(main_, panel_volume_label, volume_text);
}

void player_panel::play_selected_or_current()
{
    if (app_.player().playlist().empty()) {
        app_.console().log(2,
                           "Play: the playlist is empty; add entries with File > Add files... or File > Add entry...");
        return;
    }
    int row = selected_row();
    if (app_.player().state() == play_state::paused && (row < 0 || row == app_.player().current_index()))
        app_.player().unpause();
    else if (row >= 0 && row != app_.player().current_index())
        app_.player().play(static_cast<std::size_t>(row));
    else
        app_.player().play();
}

void player_panel::on_command(int id)
{
    switch (id) {
    case panel_previous:
        app_.player().previous();
        break;
    case panel_play:
        play_selected_or_current();
        break;
    case panel_pause:
        if (app_.player().state() == play_state::paused)
            app_.player().unpause();
        else
            app_.player().pause();
        break;
    case panel_stop:
        app_.player().stop();
        break;
    case panel_next:
        app_.player().next();
        break;
    default:
        return;
    }
    refresh();
}

void player_panel::on_slider(HWND slider, int code)
{
    int pos = static_cast<int>(SendMessageW(slider, TBM_GETPOS, 0, 0));
    if (slider == GetDlgItem(main_, panel_volume)) {
        app_.player().set_volume((pos - volume_steps) * 100);
        refresh();
        return;
    }
    if (slider != GetDlgItem(main_, panel_seek))
        return;
    // Only where the slider is let go: a seek per pixel dragged would flood the component.
    if (code == TB_THUMBTRACK) {
        seeking_ = true;
        return;
    }
    seeking_ = false;
    if (code == TB_ENDTRACK)
        return; // follows the move that has already seeked
    app_.player().seek(pos);
    refresh();
}

bool player_panel::handle(HWND, UINT message, WPARAM wp, LPARAM lp, LRESULT& result)
{
    if (main_ == nullptr)
        return false;
    switch (message) {
    case WM_COMMAND:
        if (HIWORD(wp) == BN_CLICKED && LOWORD(wp) >= panel_previous && LOWORD(wp) <= panel_next) {
            on_command(LOWORD(wp));
            result = 0;
            return true;
        }
        return false;
    case WM_HSCROLL:
        if (owns(reinterpret_cast<HWND>(lp))) {
            on_slider(reinterpret_cast<HWND>(lp), LOWORD(wp));
            result = 0;
            return true;
        }
        return false;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lp);
        if (header->idFrom == panel_list && header->code == LVN_ITEMACTIVATE) {
            auto* item = reinterpret_cast<NMITEMACTIVATE*>(lp);
            if (item->iItem >= 0)
                app_.player().play(static_cast<std::size_t>(item->iItem));
            refresh();
            result = 0;
            return true;
        }
        return false;
    }
    case WM_CTLCOLORSTATIC: {
        if (!owns(reinterpret_cast<HWND>(lp)))
            return false;
        // Labels and sliders on the window's own background, not the dialog grey.
        HDC dc = reinterpret_cast<HDC>(wp);
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        result = reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
        return true;
    }
    case WM_SIZE:
        layout();
        return false;
    case WM_TIMER:
        if (wp == refresh_timer) {
            refresh();
            result = 0;
            return true;
        }
        return false;
    default:
        return false;
    }
}

void player_panel::add_files()
{
    std::vector<wchar_t> names(32768, L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = main_;
    dialog.lpstrFilter = L"Music files\0*.mp3;*.flac;*.ogg;*.opus;*.m4a;*.wav;*.wma\0All files\0*.*\0";
    dialog.lpstrFile = names.data();
    dialog.nMaxFile = static_cast<DWORD>(names.size());
    dialog.lpstrTitle = L"Add files to the playlist";
    dialog.Flags = OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    if (!GetOpenFileNameW(&dialog))
        return;
    // One file: its whole path. Several: the folder, then each name, each ending in a zero.
    std::wstring first(names.data());
    const wchar_t* next = names.data() + first.size() + 1;
    if (*next == 0) {
        app_.player().add_track(track_from_file(narrow(first)));
    } else {
        for (; *next != 0; next += std::wcslen(next) + 1)
            app_.player().add_track(track_from_file(narrow(first + L"\\" + next)));
    }
    refresh();
}

void player_panel::open_entry_editor()
{
    if (editor_ == nullptr)
        editor_ = std::make_unique<entry_editor>(app_, font_);
    editor_->open(main_);
}

HWND player_panel::entry_editor_window() const
{
    return editor_ != nullptr ? editor_->handle() : nullptr;
}

} // namespace tessaphon_host

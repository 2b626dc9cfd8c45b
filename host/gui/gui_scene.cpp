// Opens the host's windows the way a person would look at them, for pictures: the main window,
// the preferences window on Scribbet's page (or another, with three extra output files set up for
// the page of those) and, on request, the help window beside it. Writes
// the windows' screen rectangles to a file once everything is painted, keeps running for a
// while, then shuts down.
//
//   tessaphon_scene [--component PATH] [--rects FILE] [--page NAME] [--help-window] [--seconds N]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/host_app.h"
#include "core/win32_text.h"
#include "gui/host_gui.h"
#include "gui/main_window.h"

namespace {

constexpr int help_button_id = 1040;

void write_rect(std::FILE* out, const char* name, HWND window)
{
    RECT r{};
    if (window != nullptr && GetWindowRect(window, &r))
        std::fprintf(out, "%s %ld %ld %ld %ld\n", name, r.left, r.top, r.right - r.left, r.bottom - r.top);
}

std::wstring beside_program(const wchar_t* name)
{
    wchar_t path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring dir(path, n);
    return dir.substr(0, dir.find_last_of(L"\\/") + 1) + name;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    std::wstring component = beside_program(L"scribbet.dll");
    std::wstring rects_path;
    bool help_window = false;
    std::string page = "Scribbet";
    int seconds = 10;
    for (int i = 1; i < argc; ++i) {
        std::wstring arg = argv[i];
        if (arg == L"--component" && i + 1 < argc)
            component = argv[++i];
        else if (arg == L"--rects" && i + 1 < argc)
            rects_path = argv[++i];
        else if (arg == L"--page" && i + 1 < argc)
            page = tessaphon_host::narrow(argv[++i]);
        else if (arg == L"--help-window")
            help_window = true;
        else if (arg == L"--seconds" && i + 1 < argc)
            seconds = _wtoi(argv[++i]);
    }

    tessaphon_host::host_options options;
    options.echo_console = false;
    tessaphon_host::main_window main_window;
    tessaphon_host::host_app app(options);
    if (!tessaphon_host::open_main_window(main_window, app)) {
        std::fprintf(stderr, "tessaphon_scene: cannot create the main window\n");
        return 1;
    }
    std::string error;
    if (!app.load(tessaphon_host::narrow(component), &error)) {
        std::fprintf(stderr, "tessaphon_scene: %s\n", error.c_str());
        return 1;
    }
    // The page as a person first sees it after installing: every setting at its default, the main
    // switch among them off, as the README and the guide describe it. For the page of more files:
    // a stream overlay's fields and a log, as the guide's recipe sets them up.
    if (page != "Scribbet") {
        app.set_component_setting("file_name", "c:\\stream\\artist.txt");
        const char* const extra_files[] = {"c:\\stream\\title.txt", "c:\\stream\\album.txt", "c:\\stream\\played.log"};
        const char* const extra_scripts[] = {"[%title%]", "[%album%]", "%artist% - %title%"};
        for (int i = 0; i < 3; ++i) {
            const std::string key = "output" + std::to_string(i + 2) + "_";
            app.set_component_setting(key + "file_name", extra_files[i]);
            app.set_component_setting(key + "format_string_new", extra_scripts[i]);
            app.set_component_setting(key + "use_titleformat", 0);
            app.set_component_setting(key + "file_format", i < 2 ? 3 : 1);
            app.set_component_setting(key + "append_text", i < 2 ? 0 : 1);
        }
    }
    app.start();

    tessaphon_host::host_gui gui(app, main_window);
    gui.build_menus();
    gui.build_player();
    HWND main = app.services().main_window();
    SetWindowPos(main, nullptr, 800, 16, 400, 260, SWP_NOZORDER);
    main_window.show();
    if (!gui.open_preferences(page)) {
        std::fprintf(stderr, "tessaphon_scene: no preferences window\n");
        return 1;
    }
    SetWindowPos(gui.preferences(), HWND_TOP, 16, 16, 0, 0, SWP_NOSIZE);
    HWND help = nullptr;
    if (help_window && gui.current_page() != nullptr) {
        SendMessageW(GetDlgItem(gui.current_page(), help_button_id), BM_CLICK, 0, 0);
        help = FindWindowW(L"#32770", L"Scribbet help");
        RECT prefs{};
        GetWindowRect(gui.preferences(), &prefs);
        if (help != nullptr)
            SetWindowPos(help, HWND_TOP, prefs.left, prefs.bottom + 16, 0, 0, SWP_NOSIZE);
    }
    // Let everything paint before anyone looks.
    app.advance(1500);

    if (!rects_path.empty()) {
        std::wstring partial = rects_path + L".part";
        if (std::FILE* out = _wfopen(partial.c_str(), L"w")) {
            write_rect(out, "preferences", gui.preferences());
            write_rect(out, "help", help);
            write_rect(out, "main", main);
            std::fclose(out);
            MoveFileExW(partial.c_str(), rects_path.c_str(), MOVEFILE_REPLACE_EXISTING);
        }
    }
    app.advance(static_cast<std::uint32_t>(seconds) * 1000u);
    gui.close_preferences();
    app.shutdown();
    return 0;
}

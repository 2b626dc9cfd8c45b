// A host that unloads the component the careless way: it skips every shut-down call, lets go of
// the library with FreeLibrary while the update timer runs or while the preferences page and the
// help window are open, then keeps its message loop going. Nothing may run in the unloaded image
// afterwards.
//   careless_unload timer     the update timer running at 100 ms
//   careless_unload windows   the page (a child of the main window) and the help window open
// Exit 0: nothing ran in the old image and none of its windows is left; 1: a window is left; 2: the
// set-up did not take; 3: code in the unloaded image was run.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <string>

#include "core/host_app.h"
#include "test_support.h"
#include "ui/resource.h"

namespace {

std::uintptr_t image_start = 0;
std::uintptr_t image_end = 0;

LONG CALLBACK watch_for_the_old_image(EXCEPTION_POINTERS* info)
{
    auto address = reinterpret_cast<std::uintptr_t>(info->ExceptionRecord->ExceptionAddress);
    if (image_end != 0 && address >= image_start && address < image_end) {
        std::printf("careless_unload: code at %p in the unloaded image was run\n",
                    info->ExceptionRecord->ExceptionAddress);
        std::fflush(stdout);
        TerminateProcess(GetCurrentProcess(), 3);
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

// Ends at once: the host object is never destroyed, or its destructor would shut the component
// down after all.
[[noreturn]] void finish(int code, const char* message)
{
    std::printf("careless_unload: %s\n", message);
    std::fflush(stdout);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
    for (;;)
        Sleep(1000);
}

HWND help_window = nullptr;

// The help window: made from the component's resources, with the caption of its template.
BOOL CALLBACK find_help_window(HWND window, LPARAM module)
{
    wchar_t caption[32] = {};
    GetWindowTextW(window, caption, 32);
    if (GetWindowLongPtrW(window, GWLP_HINSTANCE) == module && std::wcscmp(caption, L"Scribbet help") == 0)
        help_window = window;
    return TRUE;
}

void pump_for(DWORD ms)
{
    DWORD until = GetTickCount() + ms;
    while (static_cast<LONG>(until - GetTickCount()) > 0) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

} // namespace

int main(int argc, char** argv)
{
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode != "timer" && mode != "windows")
        finish(2, "usage: careless_unload timer|windows");
    AddVectoredExceptionHandler(1, watch_for_the_old_image);

    tessaphon_host::host_options options;
    options.main_window = true;
    options.echo_console = false;
    auto* app = new tessaphon_host::host_app(options);
    const std::filesystem::path out = test_support::program_folder() / ("careless-unload-" + mode + ".txt");
    DeleteFileW(out.c_str());
    app->set_component_setting("file_name", test_support::utf8(out));
    app->set_component_setting("plugin_on", 1);
    app->set_component_setting("use_titleformat", 0);
    app->set_component_setting("stopped_string", std::string("idle"));
    app->set_component_setting("append_text", 1);
    app->set_component_setting("app_sep", std::string("|"));
    app->set_component_setting("timer_setting", mode == "timer" ? 1 : 0);
    app->set_component_setting("write_timer", 100);
    std::string error;
    if (!app->load(test_support::utf8(test_support::component_path()), &error))
        finish(2, error.c_str());
    app->start();

    HMODULE module = GetModuleHandleW(L"scribbet.dll");
    HWND page = nullptr;
    if (mode == "windows") {
        page = static_cast<HWND>(app->prefs_page()->create_page(app->main_window_handle()));
        if (page == nullptr)
            finish(2, "no page");
        ShowWindow(page, SW_SHOW);
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_SHOW_HELP, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(page, IDC_SHOW_HELP)));
        EnumThreadWindows(GetCurrentThreadId(), find_help_window, reinterpret_cast<LPARAM>(module));
        if (help_window == nullptr)
            finish(2, "no help window");
    }
    pump_for(350);
    if (mode == "timer") {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        // The start-up text and at least one tick: the timer runs.
        if (!GetFileAttributesExW(out.c_str(), GetFileExInfoStandard, &data) || data.nFileSizeLow < 9)
            finish(2, "the timer does not run");
    }

    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(reinterpret_cast<const char*>(module) + dos->e_lfanew);
    image_start = reinterpret_cast<std::uintptr_t>(module);
    image_end = image_start + nt->OptionalHeader.SizeOfImage;

    // No on_shutdown, no release of the host's references, no closing of windows.
    FreeLibrary(module);
    if (GetModuleHandleW(L"scribbet.dll") != nullptr)
        finish(2, "the library is still loaded");

    // Whatever is left of the page and the help window is sent a message, as the host's windows
    // around them would: a dialog hands every message to its procedure first.
    for (HWND window : {page, help_window}) {
        if (window != nullptr && IsWindow(window)) {
            InvalidateRect(window, nullptr, TRUE);
            SendMessageW(window, WM_NULL, 0, 0);
        }
    }
    pump_for(1500);
    for (HWND window : {page, help_window})
        if (window != nullptr && IsWindow(window))
            finish(1, "a window of the unloaded component is still there");
    finish(0, "nothing ran in the unloaded image");
}

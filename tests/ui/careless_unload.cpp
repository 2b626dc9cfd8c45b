// A host that unloads the component the careless way: it skips every shut-down call and lets go of
// the library with FreeLibrary, from its own thread or from another one, while something of the
// component can still be called, then keeps its message loop going, calls what it still holds and
// closes what it can. Nothing may run in an unloaded image, and FreeLibrary may send nothing to
// the host's windows (it runs under the loader lock).
//   careless_unload STATE THREAD
//   STATE     timer       the update timer alone, started from the page, which is then closed
//             page        the preferences page alone (a child of the main window); the host
//                         presses a button on it after the unload, then closes it
//             help        the help window alone, opened from the page, which is then closed; the
//                         host's dialog tracker takes 300 ms to forget it as it closes
//             watches     the host settings watched (the component started, nothing else open);
//                         after the unload the host changes its playback order, which calls the
//                         watch it holds
//             everything  started with the timer at 100 ms, the page and the help window open
//             retry       a write waiting to be retried: the one-step replace meets a file that a
//                         reader holds, so the new text waits beside it on the retry timer (for
//                         2 s, then it is written in place); nothing else open
//             write       a 60 MB text written in place from the menu command on the host's thread,
//                         and FreeLibrary from the second thread while that write runs (the
//                         library's first fwrite waits 300 ms for it): the write must end whole
//                         (the unload waits for it), and nothing may run in the unloaded image
//             replace     the same with the one-step replace
//             refused     as everything, but the system refuses the library its reference on
//                         itself, so FreeLibrary unloads it at once: the timer and the windows
//                         must be undone there, sending nothing (only on the owning thread, the one
//                         that can kill the timer; the host must not call its watches after that)
//   THREAD    owner       FreeLibrary on the thread that owns the timer and the windows
//             other       FreeLibrary on a second thread (the only one for write and replace)
//             owner_twice, other_twice   FreeLibrary twice on that thread: the host gives back a
//                         reference it never had, and with it the library's own. Only what can be
//                         undone from that thread survives it: the windows from either thread, the
//                         timer from its own (a thread timer is killed only by its own thread)
// Where only windows or the retry held the library, it must be gone once the host has closed them
// or the retry is over; where the reference was refused, at once.
// Exit 0: as it should be; 2: the set-up did not take; 3: the unloaded image was used, or a crash;
// 4: FreeLibrary sent messages or did not return; 5: the library stayed loaded with nothing left
// that could call it; 6: the write was cut short.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "core/host_app.h"
#include "gui/main_window.h"
#include "redirect_import.h"
#include "tessaphon/dialog_tracker.h"
#include "tessaphon/guids.h"
#include "test_support.h"
#include "ui/resource.h"

namespace {

using test_support::redirect_import;

std::uintptr_t image_start = 0;
std::uintptr_t image_end = 0;

bool in_image(std::uintptr_t address)
{
    return image_end != 0 && address >= image_start && address < image_end;
}

// Code run in the image, or its data read (a watch or a table the host still holds): an access
// violation there once the image is gone.
LONG CALLBACK watch_for_the_old_image(EXCEPTION_POINTERS* info)
{
    const EXCEPTION_RECORD& record = *info->ExceptionRecord;
    auto address = reinterpret_cast<std::uintptr_t>(record.ExceptionAddress);
    bool touched = record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 2 &&
                   in_image(static_cast<std::uintptr_t>(record.ExceptionInformation[1]));
    if (in_image(address) || touched) {
        std::printf("careless_unload: the component's image was used after its unload (at %p)\n",
                    record.ExceptionAddress);
        std::fflush(stdout);
        TerminateProcess(GetCurrentProcess(), 3);
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

// Any other crash ends the run at once rather than in a debugger that waits for ever.
LONG WINAPI report_crash(EXCEPTION_POINTERS* info)
{
    std::printf("careless_unload: exception %08lx at %p\n", info->ExceptionRecord->ExceptionCode,
                info->ExceptionRecord->ExceptionAddress);
    std::fflush(stdout);
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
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

// Every message sent to a window of this thread while the hook is in place.
LONG messages_sent = 0;
LRESULT CALLBACK count_sent_messages(int code, WPARAM wp, LPARAM lp)
{
    if (code >= 0)
        ++messages_sent;
    return CallNextHookEx(nullptr, code, wp, lp);
}

// How many times the host calls FreeLibrary.
int frees = 1;

DWORD WINAPI free_on_this_thread(void* module)
{
    for (int i = 0; i < frees; ++i)
        FreeLibrary(static_cast<HMODULE>(module));
    return 0;
}

// The owner does not pump meanwhile: a message sent to its windows from the other thread would
// keep FreeLibrary from returning.
void free_library(HMODULE module, bool other_thread)
{
    HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, count_sent_messages, nullptr, GetCurrentThreadId());
    if (hook == nullptr)
        finish(2, "no message hook");
    if (other_thread) {
        HANDLE thread = CreateThread(nullptr, 0, free_on_this_thread, module, 0, nullptr);
        if (thread == nullptr)
            finish(2, "no second thread");
        if (WaitForSingleObject(thread, 10000) != WAIT_OBJECT_0)
            finish(4, "FreeLibrary on the second thread did not return");
        CloseHandle(thread);
    } else {
        for (int i = 0; i < frees; ++i)
            FreeLibrary(module);
    }
    UnhookWindowsHookEx(hook);
    if (messages_sent != 0) {
        std::printf("careless_unload: %ld message(s) sent to the host's thread during FreeLibrary\n", messages_sent);
        finish(4, "FreeLibrary sent messages");
    }
}

void poke(HWND window)
{
    if (window != nullptr && IsWindow(window)) {
        InvalidateRect(window, nullptr, TRUE);
        SendMessageW(window, WM_NULL, 0, 0);
    }
}

std::uintmax_t size_of(const std::filesystem::path& file)
{
    std::error_code ignored;
    std::uintmax_t size = std::filesystem::file_size(file, ignored);
    return size == static_cast<std::uintmax_t>(-1) ? 0 : size;
}

// Lookups that leave the count alone still answer; a new reference is refused.
using get_module_handle_ex = BOOL(WINAPI*)(DWORD, LPCWSTR, HMODULE*);
get_module_handle_ex real_get_module_handle_ex = nullptr;
BOOL WINAPI refuse_references(DWORD flags, LPCWSTR name, HMODULE* module)
{
    if ((flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT) != 0)
        return real_get_module_handle_ex(flags, name, module);
    if (module != nullptr)
        *module = nullptr;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
}

// The host's dialog tracker, made to take its time over remove_window: the help window tells the
// tracker after its own end, which gives back the library's last hold, so the component's code is
// still on this thread's stack for as long as the tracker takes. Its table is swapped for a copy
// whose remove_window slot is this class's; the call goes on through the host's own table.
class slow_tracker : public tessaphon::dialog_tracker {
public:
    std::int32_t release() override { return 0; }
    std::int32_t add_ref() override { return 0; }
    void* query(void*) override { return nullptr; }
    void add_window(tessaphon::window) override {}
    void remove_window(tessaphon::window handle) override
    {
        Sleep(300);
        void** patched = *reinterpret_cast<void***>(this);
        *reinterpret_cast<void***>(this) = host_table;
        // Read back from memory, so that the call goes through the table and not straight here.
        host_object = this;
        host_object->remove_window(handle);
        *reinterpret_cast<void***>(this) = patched;
    }

    static void slow_down(tessaphon::dialog_tracker* tracker)
    {
        slow_tracker probe;
        void** own = *reinterpret_cast<void***>(&probe);
        host_table = *reinterpret_cast<void***>(tracker);
        // The two words before the slots (offset and type information) go along.
        for (int i = 0; i < 7; ++i)
            table[i] = host_table[i - 2];
        table[2 + 4] = own[4];
        *reinterpret_cast<void***>(tracker) = table + 2;
    }

private:
    static inline void** host_table = nullptr;
    static inline tessaphon::dialog_tracker* volatile host_object = nullptr;
    static inline void* table[7] = {};
};

// The write states. The library's fwrite is the test's: its first call lets the second thread know
// that the write runs, gives it 300 ms to let go of the library, then writes, so FreeLibrary always
// comes while the host's thread is inside the library's write.
using fwrite_fn = std::size_t(__cdecl*)(const void*, std::size_t, std::size_t, std::FILE*);
fwrite_fn real_fwrite = nullptr;
HANDLE write_runs = nullptr;
std::size_t __cdecl slow_first_fwrite(const void* data, std::size_t size, std::size_t count, std::FILE* file)
{
    static LONG calls = 0;
    if (InterlockedIncrement(&calls) == 1) {
        SetEvent(write_runs);
        Sleep(300);
    }
    return real_fwrite(data, size, count, file);
}

struct free_during_write {
    HMODULE module;
    std::filesystem::path out;
    std::uintmax_t size_at_free = 0;
    DWORD freed_after_ms = 0;
};

DWORD WINAPI free_once_the_write_runs(void* parameter)
{
    auto& job = *static_cast<free_during_write*>(parameter);
    if (WaitForSingleObject(write_runs, 20000) != WAIT_OBJECT_0)
        return 1;
    job.size_at_free = size_of(job.out);
    const DWORD freeing = GetTickCount();
    FreeLibrary(job.module);
    job.freed_after_ms = GetTickCount() - freeing;
    return 0;
}

// The write states: the host's thread writes a long text while a second thread lets go of the
// library. Never returns.
[[noreturn]] void write_while_freed(tessaphon_host::host_app& app, const std::filesystem::path& out)
{
    const std::uintmax_t text_bytes = 60u << 20;
    HMODULE module = GetModuleHandleW(L"scribbet.dll");
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(reinterpret_cast<const char*>(module) + dos->e_lfanew);
    image_start = reinterpret_cast<std::uintptr_t>(module);
    image_end = image_start + nt->OptionalHeader.SizeOfImage;
    write_runs = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    redirect_import(module, "fwrite", reinterpret_cast<void*>(slow_first_fwrite),
                    reinterpret_cast<void**>(&real_fwrite));
    if (write_runs == nullptr || real_fwrite == nullptr)
        finish(2, "the component does not import fwrite");
    free_during_write job{module, out};
    HANDLE thread = CreateThread(nullptr, 0, free_once_the_write_runs, &job, 0, nullptr);
    if (thread == nullptr)
        finish(2, "no second thread");
    const DWORD start = GetTickCount();
    // Run through the host's menu, as a user would: the call into the library is the host's own.
    app.components().run_menu_command("Scribbet/Write text file now");
    const DWORD wrote_ms = GetTickCount() - start;
    if (WaitForSingleObject(thread, 20000) != WAIT_OBJECT_0)
        finish(4, "FreeLibrary on the second thread did not return");
    DWORD code = 1;
    GetExitCodeThread(thread, &code);
    CloseHandle(thread);
    if (code != 0)
        finish(2, "the write did not begin");
    if (GetModuleHandleW(L"scribbet.dll") != nullptr)
        finish(2, "the library stayed loaded");
    std::printf("careless_unload: FreeLibrary at %ju of %ju bytes returned after %lu ms; the write took %lu ms\n",
                job.size_at_free, text_bytes, job.freed_after_ms, wrote_ms);
    const std::uintmax_t size = size_of(out);
    if (size != text_bytes) {
        std::printf("careless_unload: the file holds %ju of the %ju bytes\n", size, text_bytes);
        finish(6, "the write was cut short");
    }
    DeleteFileW(out.c_str());
    finish(0, "the write ended whole and nothing ran in the unloaded image");
}

} // namespace

int main(int argc, char** argv)
{
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    const std::string state = argc > 2 ? argv[1] : "";
    std::string thread = argc > 2 ? argv[2] : "";
    // Named for the run as ctest names it, so that runs side by side never share an output file.
    const std::string run_name = state + "-" + thread;
    // Twice: the host gives back a reference it never had, and with it the library's own.
    if (thread == "owner_twice" || thread == "other_twice") {
        thread.resize(thread.size() - 6);
        frees = 2;
    }
    const bool known_state = state == "timer" || state == "page" || state == "help" || state == "watches" ||
                             state == "everything" || state == "retry";
    const bool refused = state == "refused";
    const bool writing = state == "write" || state == "replace";
    if (!(known_state || (refused && thread == "owner") || (writing && thread == "other")) ||
        (thread != "owner" && thread != "other"))
        finish(2, "usage: careless_unload timer|page|help|watches|everything|retry owner|other, refused owner, "
                  "or write|replace other");
    const bool everything = state == "everything" || refused;
    const bool started = state == "watches" || everything;
    const bool timer = state == "timer" || everything;
    const bool retry = state == "retry";
    const bool page_open = state != "watches" && !retry;
    const bool help_open = state == "help" || everything;
    const bool page_stays = state == "page" || everything;
    AddVectoredExceptionHandler(1, watch_for_the_old_image);
    SetUnhandledExceptionFilter(report_crash);

    tessaphon_host::host_options options;
    options.echo_console = false;
    // Both left for the process's end, as a careless host leaves them.
    auto* main_window = new tessaphon_host::main_window;
    auto* app = new tessaphon_host::host_app(options);
    if (!tessaphon_host::open_main_window(*main_window, *app))
        finish(2, "cannot create the main window");
    const std::filesystem::path out =
        std::filesystem::temp_directory_path() / ("scribbet-careless-unload-" + run_name + ".txt");
    DeleteFileW(out.c_str());
    app->set_component_setting("file_name", test_support::utf8(out));
    app->set_component_setting("plugin_on", 1);
    app->set_component_setting("use_titleformat", 0);
    app->set_component_setting("stopped_string", std::string("idle"));
    app->set_component_setting("append_text", retry ? 0 : 1);
    app->set_component_setting("replace_in_one_step", retry ? 1 : 0);
    app->set_component_setting("app_sep", std::string("|"));
    app->set_component_setting("timer_setting", everything ? 1 : 0);
    app->set_component_setting("write_timer", 100);
    app->set_component_setting("on_flow_change", 1);
    std::string error;
    if (writing) {
        app->set_component_setting("append_text", 0);
        app->set_component_setting("replace_in_one_step", state == "replace" ? 1 : 0);
        app->set_component_setting("stopped_string", std::string(60u << 20, 'w'));
    }
    if (!app->load(test_support::utf8(test_support::component_path()), &error))
        finish(2, error.c_str());
    if (writing) {
        const std::vector<std::uint8_t>& stored = app->components().stored_settings();
        app->components().link()->load_settings(stored.data(), static_cast<std::int32_t>(stored.size()));
        write_while_freed(*app, out);
    }
    if (refused) {
        redirect_import(GetModuleHandleW(L"scribbet.dll"), "GetModuleHandleExW",
                        reinterpret_cast<void*>(refuse_references),
                        reinterpret_cast<void**>(&real_get_module_handle_ex));
        if (real_get_module_handle_ex == nullptr)
            finish(2, "the component does not import GetModuleHandleExW");
    }
    if (started) {
        app->start();
    } else {
        // The settings as a host hands them over before it starts the services.
        const std::vector<std::uint8_t>& stored = app->components().stored_settings();
        app->components().link()->load_settings(stored.data(), static_cast<std::int32_t>(stored.size()));
    }

    HMODULE module = GetModuleHandleW(L"scribbet.dll");
    HWND page = nullptr;
    if (page_open) {
        page = static_cast<HWND>(app->components().prefs_page()->create_page(app->services().main_window()));
        if (page == nullptr)
            finish(2, "no page");
        ShowWindow(page, SW_SHOW);
    }
    if (help_open) {
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_SHOW_HELP, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(page, IDC_SHOW_HELP)));
        EnumThreadWindows(GetCurrentThreadId(), find_help_window, reinterpret_cast<LPARAM>(module));
        if (help_window == nullptr)
            finish(2, "no help window");
    }
    if (state == "timer")
        SendMessageW(GetDlgItem(page, IDC_TIMER_SETTING), BM_CLICK, 0, 0);
    if (!page_stays && page != nullptr) {
        DestroyWindow(page);
        page = nullptr;
    }
    std::unique_ptr<test_support::file_held_elsewhere> reader;
    if (retry) {
        reader = std::make_unique<test_support::file_held_elsewhere>(out, L"no-delete-share");
        if (!reader->held())
            finish(2, "the reader could not hold the file");
        if (!app->components().run_menu_command("Scribbet/Write text file now") || size_of(out) != 0)
            finish(2, "the write did not wait");
    }
    pump_for(350);
    // A few ticks: the timer runs.
    if (timer && size_of(out) < 9)
        finish(2, "the timer does not run");

    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(reinterpret_cast<const char*>(module) + dos->e_lfanew);
    image_start = reinterpret_cast<std::uintptr_t>(module);
    image_end = image_start + nt->OptionalHeader.SizeOfImage;

    // No on_shutdown, no release of the host's references, no closing of windows.
    free_library(module, thread == "other");
    if ((refused || frees == 2) && GetModuleHandleW(L"scribbet.dll") != nullptr)
        finish(2, "the library stayed loaded without its reference");

    // The host goes on: its windows around the page and the help window send them messages, the
    // user presses a button of the page, the timer's time comes, the playback order changes.
    poke(page);
    poke(help_window);
    if (page != nullptr && IsWindow(page))
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_WRITE_NOW, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(page, IDC_WRITE_NOW)));
    if (started && !refused) {
        std::uintmax_t before = size_of(out);
        if (!app->player().set_flow_control("Random"))
            finish(2, "the playback order did not change");
        if (size_of(out) <= before)
            finish(2, "the change of the playback order was not written");
    }
    pump_for(400);

    if (state == "help") {
        auto* tracker = static_cast<tessaphon::dialog_tracker*>(
            app->services().callback()->enumerate_instances(&tessaphon::dialog_tracker_class, 0));
        if (tracker == nullptr)
            finish(2, "no dialog tracker");
        slow_tracker::slow_down(tracker);
        tracker->release();
    }

    // Then it closes what it can close.
    const DWORD closed = GetTickCount();
    if (page != nullptr && IsWindow(page))
        DestroyWindow(page);
    if (help_window != nullptr && IsWindow(help_window))
        SendMessageW(help_window, WM_CLOSE, 0, 0);
    if (state == "page" || state == "help" || retry) {
        // The library goes from a thread of its own once this thread has left its code.
        while (GetModuleHandleW(L"scribbet.dll") != nullptr && GetTickCount() - closed < 10000)
            pump_for(1);
        if (GetModuleHandleW(L"scribbet.dll") != nullptr)
            finish(5, "the library is still loaded with nothing of it open");
        std::printf("careless_unload: the library went %lu ms after the host closed what it could\n",
                    GetTickCount() - closed);
    }
    if (retry && test_support::file_text(out) != "idle")
        finish(2, "the waiting text was not written in place");
    pump_for(200);
    // A passing run leaves nothing in the temporary folder; a failing one keeps its file to look at.
    DeleteFileW(out.c_str());
    finish(0, "nothing ran in an unloaded image and nothing was sent during FreeLibrary");
}

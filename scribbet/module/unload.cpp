// What the module does as it is unloaded. Everything that the system or the host can call into it
// holds the library loaded while it lives (frame/keep_loaded.h), so a host's FreeLibrary unloads it
// only once none of them is left, and nothing needs undoing here.
#include <windows.h>

#include "engine/held_writes.h"
#include "engine/update_cycle.h"
#include "frame/keep_loaded.h"
#include "ui/cover_page.h"
#include "ui/help_window.h"
#include "ui/outputs_page.h"
#include "ui/prefs_page.h"

namespace {

// Long enough for a write of a hundred megabytes on a slow disk.
constexpr std::uint32_t unload_patience_ms = 10000;

} // namespace

// Only when the library could not take its reference, or a host gave back more than it had, can
// something still be live here. This runs under the loader lock, so nothing is sent anywhere, least
// of all into the host: the timers are killed (which works only on their own thread) and the
// windows are left to the system's default handling instead of destroyed, which would send
// messages to the host's windows. At process exit (reserved not null) the system ends them all
// itself.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved)
{
    if (reason != DLL_PROCESS_DETACH)
        return TRUE;
    // Nothing is undone under a call that still runs on another thread: a host that lets go of the
    // library from a second thread while its own thread writes has the write end whole. A call that
    // needs the loader lock meanwhile cannot end, hence the bound; at process exit the other threads
    // are gone already.
    if (reserved == nullptr)
        scribbet::wait_for_library_code_elsewhere(unload_patience_ms);
    // Whatever still holds the library (at process exit, or below) gives back nothing from here on:
    // the static objects destroyed after this function would otherwise give their holds back.
    const bool held = scribbet::library_holds() > 0;
    scribbet::forget_library_holds();
    if (reserved == nullptr && held) {
        scribbet::stop_timer();
        scribbet::stop_retry_timer();
        scribbet::cut_open_page_off();
        scribbet::cut_open_outputs_page_off();
        scribbet::cut_open_cover_page_off();
        scribbet::cut_help_window_off();
    }
    return TRUE;
}

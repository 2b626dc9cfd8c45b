// What the module does as it is unloaded: nothing it made may outlive its code. A host that lets
// go of the library without shutting the component down would leave the update timer firing into
// the unmapped image, and the preferences page and the help window calling a dialog procedure that
// is no longer there.
#include <windows.h>

#include "engine/update_cycle.h"
#include "ui/help_window.h"
#include "ui/prefs_page.h"

// Runs under the loader lock, so only calls that stay on this thread and load nothing: KillTimer
// and DestroyWindow of this thread's own windows, and nothing into the host, which may be half
// gone. At process exit (reserved not null) the system ends the timer and the windows itself.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        scribbet::stop_timer();
        scribbet::destroy_open_page();
        scribbet::destroy_help_window();
    }
    return TRUE;
}

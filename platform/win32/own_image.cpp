// The library's references on its own image, and the deferred release: a thread of the library's
// own that waits until the thread that asked has left the image, then gives the reference back
// without returning into it. It learns that the thread has left from the frame counts and from a
// message that thread takes from its queue, and never stops the thread to look.
#include "platform.h"

#include <windows.h>

namespace platform {

namespace {

// Any address inside this image names it.
HMODULE own_image()
{
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&own_image), &module);
    return module;
}

struct pending_release {
    HMODULE module;
    HANDLE thread;
    HWND window;
    const std::atomic<std::int32_t>* depth;
    const std::atomic<std::uint32_t>* entries;
};

// One message through the watched thread's queue: true once that thread has taken it from its
// queue, which it does only in the system's message calls, never in the last instructions of a
// frame of this image; false when it did not within the time (busy, or in a long call).
bool round_trip(const pending_release& p)
{
    DWORD_PTR ignored = 0;
    return SendMessageTimeoutW(p.window, WM_NULL, 0, 0, SMTO_NORMAL, 50, &ignored) != 0;
}

// The thread has left the image when none of its frames is counted, no frame began since that was
// seen, and it has taken a message from its queue meanwhile: the count falls to 0 a few
// instructions before the last return out of the image, and those instructions take no message.
// The thread is never stopped to look where it is: a suspended thread whose context never comes
// (as under Wine) would leave it, and the host, stopped for ever.
bool has_left(const pending_release& p)
{
    if (WaitForSingleObject(p.thread, 0) == WAIT_OBJECT_0)
        return true;
    if (*p.depth != 0)
        return false;
    const std::uint32_t entries = *p.entries;
    if (*p.depth != 0 || !round_trip(p))
        return false;
    return *p.entries == entries && *p.depth == 0;
}

DWORD WINAPI release_once_left(void* parameter)
{
    pending_release p = *static_cast<pending_release*>(parameter);
    HeapFree(GetProcessHeap(), 0, parameter);
    // Short pauses at first: the caller is usually out within microseconds.
    for (DWORD pause = 0; !has_left(p); pause = pause < 10 ? pause + 1 : 10)
        Sleep(pause);
    // The window is the system's: it closes on its own thread, whenever that thread takes this.
    PostMessageW(p.window, WM_CLOSE, 0, 0);
    CloseHandle(p.thread);
    // Never returns into this image: the reference given back may be its last.
    FreeLibraryAndExitThread(p.module, 0);
}

} // namespace

bool reference_own_image()
{
    HMODULE module = nullptr;
    return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&own_image), &module) !=
           FALSE;
}

void release_own_image()
{
    FreeLibrary(own_image());
}

bool release_own_image_once_left(const std::atomic<std::int32_t>* depth, const std::atomic<std::uint32_t>* entries)
{
    HMODULE module = own_image();
    if (module == nullptr)
        return false;
    auto* p = static_cast<pending_release*>(HeapAlloc(GetProcessHeap(), 0, sizeof(pending_release)));
    if (p == nullptr)
        return false;
    *p = {module, nullptr, nullptr, depth, entries};
    HANDLE process = GetCurrentProcess();
    if (!DuplicateHandle(process, GetCurrentThread(), process, &p->thread, SYNCHRONIZE, FALSE, 0)) {
        HeapFree(GetProcessHeap(), 0, p);
        return false;
    }
    // A message-only window of a system class on this thread, for the round trip: its procedure is
    // the system's, so nothing of this image is called through it, now or after the unload.
    p->window = CreateWindowExW(0, L"STATIC", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    HANDLE thread = p->window != nullptr ? CreateThread(nullptr, 0, release_once_left, p, 0, nullptr) : nullptr;
    if (thread == nullptr) {
        if (p->window != nullptr)
            DestroyWindow(p->window);
        CloseHandle(p->thread);
        HeapFree(GetProcessHeap(), 0, p);
        return false;
    }
    CloseHandle(thread);
    return true;
}

} // namespace platform

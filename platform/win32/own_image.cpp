// The library's references on its own image, and the deferred release: a thread of the library's
// own that waits until the thread that asked has left the image, then gives the reference back
// without returning into it.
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
    const std::atomic<std::int32_t>* depth;
    std::uintptr_t image_start;
    std::uintptr_t image_end;
};

std::uintptr_t next_instruction(const CONTEXT& context)
{
#if defined(__x86_64__) || defined(_M_X64)
    return context.Rip;
#else
    return context.Eip;
#endif
}

// The thread has left the image when none of its frames is counted and the instruction it stopped
// at lies outside: the count falls to 0 a few instructions before the last return out of the image.
bool has_left(const pending_release& p)
{
    if (*p.depth != 0)
        return false;
    if (WaitForSingleObject(p.thread, 0) == WAIT_OBJECT_0)
        return true;
    if (SuspendThread(p.thread) == static_cast<DWORD>(-1))
        return false;
    CONTEXT context{};
    context.ContextFlags = CONTEXT_CONTROL;
    bool outside = GetThreadContext(p.thread, &context) != FALSE && *p.depth == 0 &&
                   (next_instruction(context) < p.image_start || next_instruction(context) >= p.image_end);
    ResumeThread(p.thread);
    return outside;
}

DWORD WINAPI release_once_left(void* parameter)
{
    pending_release p = *static_cast<pending_release*>(parameter);
    HeapFree(GetProcessHeap(), 0, parameter);
    // Short pauses at first: the caller is usually out within microseconds.
    for (DWORD pause = 0; !has_left(p); pause = pause < 10 ? pause + 1 : 10)
        Sleep(pause);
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

bool release_own_image_once_left(const std::atomic<std::int32_t>* depth)
{
    HMODULE module = own_image();
    if (module == nullptr)
        return false;
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(reinterpret_cast<const char*>(module) + dos->e_lfanew);
    auto* p = static_cast<pending_release*>(HeapAlloc(GetProcessHeap(), 0, sizeof(pending_release)));
    if (p == nullptr)
        return false;
    *p = {module, nullptr, depth, reinterpret_cast<std::uintptr_t>(module),
          reinterpret_cast<std::uintptr_t>(module) + nt->OptionalHeader.SizeOfImage};
    HANDLE process = GetCurrentProcess();
    if (!DuplicateHandle(process, GetCurrentThread(), process, &p->thread,
                         THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT | SYNCHRONIZE, FALSE, 0)) {
        HeapFree(GetProcessHeap(), 0, p);
        return false;
    }
    HANDLE thread = CreateThread(nullptr, 0, release_once_left, p, 0, nullptr);
    if (thread == nullptr) {
        CloseHandle(p->thread);
        HeapFree(GetProcessHeap(), 0, p);
        return false;
    }
    CloseHandle(thread);
    return true;
}

} // namespace platform

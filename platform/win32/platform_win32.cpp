// The win32 side of the seam: each function is one system or runtime call.
#include "platform.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <wctype.h>

#include <vector>

namespace {

// Declared here rather than taken from the headers: they offer these only when built for
// Windows 10, and the DLL must still load (and fall back) on older systems.
constexpr int file_rename_info_ex = 22; // FILE_INFO_BY_HANDLE_CLASS FileRenameInfoEx
constexpr DWORD rename_flag_replace_if_exists = 0x1;
constexpr DWORD rename_flag_posix_semantics = 0x2;

// FILE_RENAME_INFO with its Windows 10 flags word in place of the one-byte ReplaceIfExists.
struct rename_info_ex {
    DWORD flags;
    HANDLE root_directory;
    DWORD file_name_length; // bytes, without a terminator
    WCHAR file_name[1];
};

using set_file_information_fn = BOOL(WINAPI*)(HANDLE, int, LPVOID, DWORD);

set_file_information_fn set_file_information()
{
    static const auto fn = reinterpret_cast<set_file_information_fn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetFileInformationByHandle")));
    return fn;
}

// Attributes a plain new file would not have, or that make the name something other than a file
// the writer may put a new one in place of.
constexpr DWORD not_replaceable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT;

bool replaceable_attributes(DWORD attributes)
{
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    return (attributes & not_replaceable) == 0;
}

// A device can look like a plain file by its attributes (Wine shows a unix device so); what an
// open of it says is what counts. An open asking only for the attributes meets no one's sharing;
// a file that refuses even that is some program's own and is left to the replace to find out.
// A file with a second name is not replaced either: the new file would take this name alone and
// leave the other on the old contents.
bool is_disk_file_of_one_name(HANDLE file)
{
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_SHARING_VIOLATION;
    BY_HANDLE_FILE_INFORMATION info{};
    bool plain =
        GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) && info.nNumberOfLinks <= 1;
    CloseHandle(file);
    return plain;
}

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::FILE* stream_for(HANDLE file)
{
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_BINARY | _O_WRONLY);
    if (fd == -1) {
        CloseHandle(file);
        return nullptr;
    }
    std::FILE* stream = _fdopen(fd, "wb");
    if (stream == nullptr)
        _close(fd);
    return stream;
}

// The rename that Windows 10 offers: it may replace a file that readers hold open with delete
// sharing, and readers that open the name afterwards get the new file at once. The new name is
// handed in the form the structure documents, an absolute path (a drive, folders and the name),
// whatever form the user typed. Tried for every call: a system that refuses it for one file (a
// file system without the request, Wine) may still take it for another.
bool rename_posix_semantics(const wchar_t* from, const wchar_t* to)
{
    set_file_information_fn set_info = set_file_information();
    if (set_info == nullptr)
        return false;
    DWORD units = GetFullPathNameW(to, 0, nullptr, nullptr);
    if (units == 0)
        return false;
    std::vector<wchar_t> full(units, L'\0');
    DWORD length = GetFullPathNameW(to, units, full.data(), nullptr);
    if (length == 0 || length >= units)
        return false;
    HANDLE file =
        CreateFileW(from, DELETE | SYNCHRONIZE, share_all, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    std::size_t name_bytes = length * sizeof(wchar_t);
    // Zeroed, so the name ends in the terminator the structure's own unit leaves room for.
    std::vector<unsigned char> storage(sizeof(rename_info_ex) + name_bytes);
    auto* info = reinterpret_cast<rename_info_ex*>(storage.data());
    info->flags = rename_flag_replace_if_exists | rename_flag_posix_semantics;
    info->root_directory = nullptr;
    info->file_name_length = static_cast<DWORD>(name_bytes);
    memcpy(info->file_name, full.data(), name_bytes);
    BOOL done = set_info(file, file_rename_info_ex, info, static_cast<DWORD>(storage.size()));
    CloseHandle(file);
    return done != FALSE;
}

platform::replace_result replace_wide(const wchar_t* from, const wchar_t* to)
{
    if (rename_posix_semantics(from, to))
        return platform::replace_result::replaced;
    // The older call takes a Win32 path as the user typed it.
    if (MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING))
        return platform::replace_result::replaced;
    switch (GetLastError()) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_ACCESS_DENIED:
        return platform::replace_result::held;
    default:
        return platform::replace_result::refused;
    }
}

std::vector<wchar_t> wide_of_ansi(const char* text)
{
    int units = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::vector<wchar_t> wide(units > 0 ? static_cast<std::size_t>(units) : 1, L'\0');
    if (units > 0)
        MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), units);
    return wide;
}

} // namespace

namespace platform {

static_assert(sizeof(char16_t) == sizeof(wchar_t), "UTF-16 units are wide characters here");

std::int32_t atomic_increment(volatile std::int32_t* value)
{
    return InterlockedIncrement(reinterpret_cast<volatile LONG*>(value));
}

std::int32_t atomic_decrement(volatile std::int32_t* value)
{
    return InterlockedDecrement(reinterpret_cast<volatile LONG*>(value));
}

int ansi_to_wide(const char* source, int source_bytes, char16_t* destination, int room_units)
{
    return MultiByteToWideChar(CP_ACP, 0, source, source_bytes, reinterpret_cast<wchar_t*>(destination), room_units);
}

int wide_to_ansi(const char16_t* source, int source_units, char* destination, int room_bytes)
{
    return WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<const wchar_t*>(source), source_units, destination,
                               room_bytes, nullptr, nullptr);
}

std::uint32_t to_lower_wide(std::uint32_t code_point)
{
    return static_cast<std::uint16_t>(towlower(static_cast<wchar_t>(code_point)));
}

void* heap_resize(void* block, std::size_t bytes)
{
    return realloc(block, bytes);
}

void heap_free(void* block)
{
    free(block);
}

std::FILE* open_shared(const char16_t* path, const char16_t* mode)
{
    return _wfsopen(reinterpret_cast<const wchar_t*>(path), reinterpret_cast<const wchar_t*>(mode), _SH_DENYNO);
}

std::FILE* open_shared_ansi(const char* path, const char* mode)
{
    return _fsopen(path, mode, _SH_DENYNO);
}

std::size_t file_read(void* buffer, std::size_t bytes, std::FILE* file)
{
    return fread(buffer, 1, bytes, file);
}

std::size_t file_write(const void* buffer, std::size_t bytes, std::FILE* file)
{
    return fwrite(buffer, 1, bytes, file);
}

int file_flush(std::FILE* file)
{
    return fflush(file);
}

int file_close(std::FILE* file)
{
    return fclose(file);
}

bool replaceable(const char16_t* path)
{
    auto name = reinterpret_cast<const wchar_t*>(path);
    return replaceable_attributes(GetFileAttributesW(name)) &&
           is_disk_file_of_one_name(CreateFileW(name, FILE_READ_ATTRIBUTES, share_all, nullptr, OPEN_EXISTING,
                                                FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool replaceable_ansi(const char* path)
{
    return replaceable_attributes(GetFileAttributesA(path)) &&
           is_disk_file_of_one_name(CreateFileA(path, FILE_READ_ATTRIBUTES, share_all, nullptr, OPEN_EXISTING,
                                                FILE_ATTRIBUTE_NORMAL, nullptr));
}

std::FILE* create_new_shared(const char16_t* path)
{
    return stream_for(CreateFileW(reinterpret_cast<const wchar_t*>(path), GENERIC_WRITE, share_all, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
}

std::FILE* create_new_shared_ansi(const char* path)
{
    return stream_for(CreateFileA(path, GENERIC_WRITE, share_all, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
}

replace_result replace_file(const char16_t* from, const char16_t* to)
{
    return replace_wide(reinterpret_cast<const wchar_t*>(from), reinterpret_cast<const wchar_t*>(to));
}

replace_result replace_file_ansi(const char* from, const char* to)
{
    std::vector<wchar_t> wide_from = wide_of_ansi(from), wide_to = wide_of_ansi(to);
    return replace_wide(wide_from.data(), wide_to.data());
}

bool remove_file(const char16_t* path)
{
    return DeleteFileW(reinterpret_cast<const wchar_t*>(path)) != FALSE;
}

bool remove_file_ansi(const char* path)
{
    return DeleteFileA(path) != FALSE;
}

bool name_exists(const char16_t* path)
{
    return GetFileAttributesW(reinterpret_cast<const wchar_t*>(path)) != INVALID_FILE_ATTRIBUTES;
}

bool name_exists_ansi(const char* path)
{
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

void for_each_name(const char16_t* pattern, name_visitor visit, void* context)
{
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW(reinterpret_cast<const wchar_t*>(pattern), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return;
    while (visit(reinterpret_cast<const char16_t*>(entry.cFileName), context) && FindNextFileW(search, &entry)) {
    }
    FindClose(search);
}

std::uint32_t process_id()
{
    return GetCurrentProcessId();
}

bool process_running(std::uint32_t id)
{
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
    if (process == nullptr)
        return GetLastError() != ERROR_INVALID_PARAMETER;
    bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}

std::uint32_t tick_ms()
{
    return GetTickCount();
}

void sleep_ms(std::uint32_t ms)
{
    Sleep(ms);
}

std::uint64_t monotonic_us()
{
    static const LONGLONG frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f.QuadPart;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<std::uint64_t>(now.QuadPart / frequency * 1000000 +
                                      now.QuadPart % frequency * 1000000 / frequency);
}

std::int64_t file_length(std::FILE* file)
{
    return _filelengthi64(_fileno(file));
}

int file_truncate(std::FILE* file, std::int64_t length)
{
    return _chsize_s(_fileno(file), length);
}

std::uintptr_t set_thread_timer(std::uintptr_t requested_id, std::uint32_t interval_ms, timer_proc proc)
{
    return SetTimer(nullptr, requested_id, interval_ms, reinterpret_cast<TIMERPROC>(proc));
}

bool kill_thread_timer(std::uintptr_t id)
{
    return KillTimer(nullptr, id) != FALSE;
}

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
    const volatile std::int32_t* depth;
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

bool release_own_image_once_left(const volatile std::int32_t* depth)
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

namespace {

char* two_digits(char* out, unsigned value)
{
    out[0] = static_cast<char>('0' + value / 10 % 10);
    out[1] = static_cast<char>('0' + value % 10);
    return out + 2;
}

} // namespace

void local_time_and_date(char* time_out, char* date_out)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    char* p = two_digits(time_out, now.wHour);
    *p++ = ':';
    p = two_digits(p, now.wMinute);
    *p++ = ':';
    two_digits(p, now.wSecond)[0] = 0;
    p = two_digits(date_out, now.wMonth);
    *p++ = '/';
    p = two_digits(p, now.wDay);
    *p++ = '/';
    two_digits(p, now.wYear % 100)[0] = 0;
}

char* int_to_text(std::int32_t value, char* out, int radix)
{
    return _itoa(value, out, radix);
}

char* uint_to_text(std::uint32_t value, char* out, int radix)
{
    return _ultoa(value, out, radix);
}

char* int64_to_text(std::int64_t value, char* out, int radix)
{
    return _i64toa(value, out, radix);
}

char* duplicate_text(const char* text)
{
    return _strdup(text);
}

} // namespace platform

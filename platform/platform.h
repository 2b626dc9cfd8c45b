#pragma once
// The thin seam between the component and the system. The win32 side (platform/win32/, a file per
// concern) calls the system or runtime functions named beside each declaration, one call for most;
// two hold policy, each in the file named for it: which rename form puts a new file in place, and
// in what order (replace.cpp), and the release of the library's own image from a thread of its own
// (own_image.cpp). The posix side (platform/posix/, the virtual system) stands in for them on Linux:
// Windows-1252 as the ANSI code page, Windows' rules for files, thread timers on a virtual clock.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#ifdef _WIN32
#define SYSTEM_CALLBACK __stdcall
#else
#define SYSTEM_CALLBACK
#endif

namespace platform {

// InterlockedIncrement / InterlockedDecrement: the new value.
std::int32_t atomic_increment(volatile std::int32_t* value);
std::int32_t atomic_decrement(volatile std::int32_t* value);

// MultiByteToWideChar(CP_ACP, 0, ...): units written, 0 on failure.
int ansi_to_wide(const char* source, int source_bytes, char16_t* destination, int room_units);
// WideCharToMultiByte(CP_ACP, 0, ..., NULL, NULL): bytes written, 0 on failure.
int wide_to_ansi(const char16_t* source, int source_units, char* destination, int room_bytes);
// towlower, limited to 16 bits as the platform's wide character is.
std::uint32_t to_lower_wide(std::uint32_t code_point);

// realloc: null when memory runs out, the old block then left as it was.
void* heap_resize(void* block, std::size_t bytes);
// free: gives back a block of heap_resize or duplicate_text; null is ignored.
void heap_free(void* block);

// A path as the system is given it: UTF-16 for the system's wide calls, or bytes in the ANSI code
// page for its ANSI calls, whichever the host's window library says the system takes. Each file
// function below calls the wide or the ANSI form of the system function named beside it, as the
// name is; two names given to one call are of the same kind.
class path_name {
public:
    static path_name of_wide(const char16_t* units) { return path_name(units, nullptr); }
    static path_name of_ansi(const char* bytes) { return path_name(nullptr, bytes); }
    bool wide() const { return units_ != nullptr; }
    const char16_t* units() const { return units_; }
    const char* bytes() const { return bytes_; }

private:
    path_name(const char16_t* units, const char* bytes) : units_(units), bytes_(bytes) {}
    const char16_t* units_;
    const char* bytes_;
};

// _wfsopen / _fsopen with _SH_DENYNO: others may read and write while it is open. `mode` is the
// runtime's ("wb", "ab", "rb", "r+b"), given to the wide form in UTF-16.
std::FILE* open_shared(path_name path, const char* mode);
std::size_t file_read(void* buffer, std::size_t bytes, std::FILE* file);
std::size_t file_write(const void* buffer, std::size_t bytes, std::FILE* file);
// fflush: 0 when every buffered byte reached the file. Some runtimes' fclose forgets a failed
// final flush, so a writer that must know flushes first.
int file_flush(std::FILE* file);
// 0 on success.
int file_close(std::FILE* file);
// _filelengthi64(_fileno): the file's length in bytes, -1 on failure. Nothing may be buffered.
std::int64_t file_length(std::FILE* file);
// _chsize_s(_fileno): cuts the file to `length` bytes; 0 on success. Nothing may be buffered.
int file_truncate(std::FILE* file, std::int64_t length);

// Replacing a file in one step: a new file is written beside it and then put in its place, so
// that a reader opening the name finds either the old contents or the new, never an empty file.
//
// Whether `path` may be replaced by a new file without changing what the user set up: true when
// nothing is there, or a plain file of one name that may be written (not read-only, hidden or a
// system file, not a folder, link, reparse point or device, no second hard link).
// CreateFileW / CreateFileA of the name itself (FILE_FLAG_OPEN_REPARSE_POINT) asking for the
// attributes alone, then GetFileType and GetFileInformationByHandle (attributes and names in one
// query); GetFileAttributesW / GetFileAttributesA only where another program's sharing refuses
// even that open.
bool replaceable(path_name path);
// Creates `path`, failing if anything is there, shared for reading, writing and deleting, with the
// attributes of a plain new file; opened for binary writing. CreateFileW / CreateFileA with
// CREATE_NEW, then _open_osfhandle and _fdopen. Null when it cannot be made.
std::FILE* create_new_shared(path_name path);
enum class replace_result {
    replaced,
    held,    // another program has the target open without sharing its deletion
    refused, // anything else: the caller writes in place instead
};
// Which rename a replace tries for one target: the POSIX form first, or MoveFileExW alone once the
// file system said it does not take the POSIX form for that target. The caller keeps it with the
// target's name and starts every new target at posix_first.
enum class rename_form { posix_first, move_only };
// Puts the closed file `from` in the place of `to` in one step. The rename policy
// (win32/replace.cpp): with posix_first, SetFileInformationByHandle with FileRenameInfoEx and
// FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS (Windows 10 and later),
// which may replace a file that readers hold open, given the new name as an absolute path
// (GetFullPathNameW); where the file system does not take that request `form` becomes move_only,
// and there and where it fails for this call MoveFileExW with MOVEFILE_REPLACE_EXISTING and the
// names as given. ANSI names are converted with the ANSI code page first (MultiByteToWideChar).
replace_result replace_file(path_name from, path_name to, rename_form& form);
// DeleteFileW / DeleteFileA: true when the file is gone.
bool remove_file(path_name path);
// GetFileAttributesW / GetFileAttributesA: true while the name is there. A file deleted while
// another program holds it open keeps its name until that program lets go.
bool name_exists(path_name path);
// FindFirstFileW / FindNextFileW / FindClose: calls `visit` with the name (without its folder) of
// each entry that `pattern` (a path whose last part may hold * wildcards) finds, until it returns
// false. The names come in UTF-16 whatever the pattern's kind; an ANSI pattern is converted with
// the ANSI code page first (MultiByteToWideChar).
using name_visitor = bool (*)(const char16_t* name, void* context);
void for_each_name(path_name pattern, name_visitor visit, void* context);
// What a name is, by the name alone, for a file that is read only when it changed since the
// last read. GetFileAttributesExW / GetFileAttributesExA (GetFileExInfoStandard); false when they
// fail.
struct file_facts {
    bool plain;            // not a folder, device or reparse point
    std::uint64_t size;    // in bytes
    std::uint64_t written; // the last write, in the system's file time
};
bool facts_of_file(path_name path, file_facts& out);
// Opens an existing file for binary reading, shared with everyone, only when it is a file on a
// disk: a pipe, a device or a console is closed again at once, before anything is read.
// CreateFileW / CreateFileA with GENERIC_READ and OPEN_EXISTING, GetFileType, then
// _open_osfhandle and _fdopen. Null when it cannot be opened or is no plain file.
std::FILE* open_plain_to_read(path_name path);
// A folder entry opened as itself, so that what is checked about it and what is removed are one
// and the same file whatever happens to its name in between. CreateFileW / CreateFileA with
// FILE_READ_ATTRIBUTES (and DELETE when it is to be removed), all sharing, and
// FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS: a reparse point is opened itself, not
// followed, and a folder opens too. Null when it cannot be opened.
using entry_handle = void*;
entry_handle open_entry(path_name path, bool to_remove);
struct entry_facts {
    bool plain;           // a file on a disk: not a folder, link, reparse point or device
    std::uint32_t links;  // the names it has
    std::uint64_t age_ms; // since it was last written, by the wall clock; 0 for a time to come
};
// GetFileType, GetFileInformationByHandle and GetSystemTimeAsFileTime; false when they fail.
bool facts_of_entry(entry_handle entry, entry_facts& out);
// GetFinalPathNameByHandleW: the path the system reached the entry by, with every link on the way
// resolved (Wine follows a Unix symbolic link in silence, but names its target here). Its length
// in units; written with its terminator only when it is less than `room`; 0 on failure.
std::uint32_t final_path_of_entry(entry_handle entry, char16_t* out, std::uint32_t room);
// SetFileInformationByHandle with FileDispositionInfo: the entry goes once it is closed.
bool remove_entry(entry_handle entry);
// CloseHandle.
void close_entry(entry_handle entry);
// rand_s: 32 bits that neither another process nor another loaded copy of the library shares.
std::uint32_t random_bits();
// GetCurrentProcessId.
std::uint32_t process_id();
// GetCurrentThreadId: never 0 for a running thread.
std::uint32_t thread_id();
// OpenProcess(SYNCHRONIZE) and WaitForSingleObject with no wait: false only when no process of
// that id runs (a process the caller may not open counts as running).
bool process_running(std::uint32_t id);
// GetTickCount: milliseconds from an arbitrary start, wrapping; the clock thread timers run on.
std::uint32_t tick_ms();
// Sleep: 0 gives up the rest of the time slice.
void sleep_ms(std::uint32_t ms);
// QueryPerformanceCounter, in microseconds from an arbitrary start.
std::uint64_t monotonic_us();

// SetTimer(NULL, requested, interval, proc) / KillTimer(NULL, id): thread timers without a window,
// delivered by the message loop of the calling thread.
using timer_proc = void(SYSTEM_CALLBACK*)(void* window, std::uint32_t message, std::uintptr_t id, std::uint32_t time);
std::uintptr_t set_thread_timer(std::uintptr_t requested_id, std::uint32_t interval_ms, timer_proc proc);
bool kill_thread_timer(std::uintptr_t id);

// References on the library this seam is linked into, for what may call into it after its host has
// let go of it. GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) with an address of this
// image: one more reference; false when the system refuses.
bool reference_own_image();
// FreeLibrary of this image. Only while another reference is known to keep it loaded: the caller
// is running in it.
void release_own_image();
// Gives one reference back from a thread of its own once the calling thread has left the image:
// that thread waits until `*depth` (the count of the image's frames running) is 0 and then, with
// no frame begun meanwhile (`*entries`, the count of frames ever begun, unchanged), until the
// calling thread has taken a message from its queue (SendMessageTimeoutW of WM_NULL to a
// message-only STATIC window made on the calling thread, closed after with WM_CLOSE), or has ended;
// then it calls FreeLibraryAndExitThread, so no code returns into an image that may be gone. The
// calling thread is never suspended. False when no such thread could be started: the reference is
// kept.
bool release_own_image_once_left(const std::atomic<std::int32_t>* depth, const std::atomic<std::uint32_t>* entries);

// The texts of _strtime and _strdate, "HH:MM:SS" and "MM/DD/YY", from one reading of the local
// time (GetLocalTime, as those two read it), so that both name the same moment; each holds 9 bytes.
void local_time_and_date(char* time_out, char* date_out);

// Room for any number text of the three conversions below: 64 binary digits of _i64toa, a sign
// and the terminating zero.
constexpr std::size_t number_text_room = 66;

// _itoa / _ultoa / _i64toa. `out` holds at least number_text_room bytes.
char* int_to_text(std::int32_t value, char* out, int radix);
char* uint_to_text(std::uint32_t value, char* out, int radix);
char* int64_to_text(std::int64_t value, char* out, int radix);
// _strdup: null when memory runs out; heap_free gives the copy back.
char* duplicate_text(const char* text);

} // namespace platform

// The replace and its rename policy: which rename puts a new file in the place of the output
// file, in which order they are tried, and what a refusal means to the writer.
#include "platform.h"
#include "win32/file_names.h"

#include <windows.h>

#include <string.h>

#include <vector>

namespace {

using platform::share_all;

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

// Looked up as the library loads, not at the first replace: the lookup takes the loader lock, which
// an unload on another thread may hold while it waits for this very write to end.
const set_file_information_fn set_file_information_ptr = reinterpret_cast<set_file_information_fn>(
    reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetFileInformationByHandle")));

set_file_information_fn set_file_information()
{
    return set_file_information_ptr;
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

} // namespace

namespace platform {

replace_result replace_file(path_name from, path_name to)
{
    if (from.wide())
        return replace_wide(wide_units(from), wide_units(to));
    std::vector<wchar_t> wide_from = wide_of_ansi(from.bytes()), wide_to = wide_of_ansi(to.bytes());
    return replace_wide(wide_from.data(), wide_to.data());
}

} // namespace platform

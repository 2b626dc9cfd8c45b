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
// Windows 10. SetFileInformationByHandle itself is older; a system without this class refuses it
// as a request it does not take.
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

enum class posix_rename { replaced, not_taken, refused };

// Errors that say the file system does not take the request at all (Wine 8 gives the second),
// rather than that this rename of this file failed.
bool request_not_taken(DWORD error)
{
    return error == ERROR_INVALID_FUNCTION || error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED ||
           error == ERROR_CALL_NOT_IMPLEMENTED || error == ERROR_INVALID_LEVEL;
}

// The rename that Windows 10 offers: it may replace a file that readers hold open with delete
// sharing, and readers that open the name afterwards get the new file at once. The new name is
// handed in the form the structure documents, an absolute path (a drive, folders and the name),
// whatever form the user typed.
posix_rename rename_posix_semantics(const wchar_t* from, const wchar_t* to)
{
    // One call for the usual path; a longer one is asked for again with the room it needs.
    wchar_t usual[MAX_PATH];
    std::vector<wchar_t> longer;
    const wchar_t* full = usual;
    DWORD length = GetFullPathNameW(to, MAX_PATH, usual, nullptr);
    if (length >= MAX_PATH) {
        longer.assign(length, L'\0');
        DWORD units = length;
        length = GetFullPathNameW(to, units, longer.data(), nullptr);
        if (length >= units)
            return posix_rename::refused;
        full = longer.data();
    }
    if (length == 0)
        return posix_rename::refused;
    HANDLE file =
        CreateFileW(from, DELETE | SYNCHRONIZE, share_all, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return posix_rename::refused;
    std::size_t name_bytes = length * sizeof(wchar_t);
    // Zeroed, so the name ends in the terminator the structure's own unit leaves room for.
    std::vector<unsigned char> storage(sizeof(rename_info_ex) + name_bytes);
    auto* info = reinterpret_cast<rename_info_ex*>(storage.data());
    info->flags = rename_flag_replace_if_exists | rename_flag_posix_semantics;
    info->root_directory = nullptr;
    info->file_name_length = static_cast<DWORD>(name_bytes);
    memcpy(info->file_name, full, name_bytes);
    BOOL done = SetFileInformationByHandle(file, static_cast<FILE_INFO_BY_HANDLE_CLASS>(file_rename_info_ex), info,
                                           static_cast<DWORD>(storage.size()));
    DWORD error = done ? ERROR_SUCCESS : GetLastError();
    CloseHandle(file);
    if (done)
        return posix_rename::replaced;
    return request_not_taken(error) ? posix_rename::not_taken : posix_rename::refused;
}

// The policy: the POSIX form while the file system takes it for this target, else MoveFileExW.
// A file system that does not take the request for one target may take it for another (a share,
// another drive), so what it said is kept per target, by the caller.
platform::replace_result replace_wide(const wchar_t* from, const wchar_t* to, platform::rename_form& form)
{
    if (form == platform::rename_form::posix_first) {
        switch (rename_posix_semantics(from, to)) {
        case posix_rename::replaced:
            return platform::replace_result::replaced;
        case posix_rename::not_taken:
            form = platform::rename_form::move_only;
            break;
        case posix_rename::refused:
            break;
        }
    }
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

replace_result replace_file(path_name from, path_name to, rename_form& form)
{
    if (from.wide())
        return replace_wide(wide_units(from), wide_units(to), form);
    std::vector<wchar_t> wide_from = wide_of_ansi(from.bytes()), wide_to = wide_of_ansi(to.bytes());
    return replace_wide(wide_from.data(), wide_to.data(), form);
}

} // namespace platform

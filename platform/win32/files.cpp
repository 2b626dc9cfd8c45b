// Files: the runtime's shared streams and the file system's calls on names, one call each, and the
// checks of what a name is before a new file is put in its place.
#include "platform.h"
#include "win32/file_names.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <stdio.h>

namespace {

using platform::share_all;
using platform::wide_units;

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

// One open of the name itself (a link or reparse point is not followed) and one query of it give
// the attributes and the count of names together. A device can look like a plain file by its
// attributes (Wine shows a unix device so); what the open says it is counts. An open asking only
// for the attributes meets no one's sharing; a file that refuses even that is some program's own:
// its attributes are asked by name and the rest is left to the replace to find out. A file with a
// second name is not replaced either: the new file would take this name alone and leave the other
// on the old contents. `attributes_by_name` is GetFileAttributesW or GetFileAttributesA of the name.
template <typename AttributesByName> bool replaceable_as_opened(HANDLE file, AttributesByName attributes_by_name)
{
    if (file == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        if (error == ERROR_SHARING_VIOLATION)
            return replaceable_attributes(attributes_by_name());
        return error == ERROR_FILE_NOT_FOUND;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    bool plain = GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
                 (info.dwFileAttributes & not_replaceable) == 0 && info.nNumberOfLinks <= 1;
    CloseHandle(file);
    return plain;
}

std::FILE* stream_for(HANDLE file, bool to_read = false)
{
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_BINARY | (to_read ? _O_RDONLY : _O_WRONLY));
    if (fd == -1) {
        CloseHandle(file);
        return nullptr;
    }
    std::FILE* stream = _fdopen(fd, to_read ? "rb" : "wb");
    if (stream == nullptr)
        _close(fd);
    return stream;
}

} // namespace

namespace platform {

std::FILE* open_shared(path_name path, const char* mode)
{
    if (!path.wide())
        return _fsopen(path.bytes(), mode, _SH_DENYNO);
    wchar_t wide_mode[8] = {};
    for (std::size_t i = 0; i + 1 < sizeof wide_mode / sizeof wide_mode[0] && mode[i] != 0; ++i)
        wide_mode[i] = static_cast<wchar_t>(mode[i]);
    return _wfsopen(wide_units(path), wide_mode, _SH_DENYNO);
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

std::int64_t file_length(std::FILE* file)
{
    return _filelengthi64(_fileno(file));
}

int file_truncate(std::FILE* file, std::int64_t length)
{
    return _chsize_s(_fileno(file), length);
}

bool replaceable(path_name path)
{
    constexpr DWORD as_itself = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
    if (!path.wide())
        return replaceable_as_opened(
            CreateFileA(path.bytes(), FILE_READ_ATTRIBUTES, share_all, nullptr, OPEN_EXISTING, as_itself, nullptr),
            [&] { return GetFileAttributesA(path.bytes()); });
    return replaceable_as_opened(
        CreateFileW(wide_units(path), FILE_READ_ATTRIBUTES, share_all, nullptr, OPEN_EXISTING, as_itself, nullptr),
        [&] { return GetFileAttributesW(wide_units(path)); });
}

std::FILE* create_new_shared(path_name path)
{
    if (!path.wide())
        return stream_for(
            CreateFileA(path.bytes(), GENERIC_WRITE, share_all, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    return stream_for(
        CreateFileW(wide_units(path), GENERIC_WRITE, share_all, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool remove_file(path_name path)
{
    return (path.wide() ? DeleteFileW(wide_units(path)) : DeleteFileA(path.bytes())) != FALSE;
}

bool name_exists(path_name path)
{
    DWORD attributes = path.wide() ? GetFileAttributesW(wide_units(path)) : GetFileAttributesA(path.bytes());
    return attributes != INVALID_FILE_ATTRIBUTES;
}

bool facts_of_file(path_name path, file_facts& out)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    const BOOL found = path.wide() ? GetFileAttributesExW(wide_units(path), GetFileExInfoStandard, &data)
                                   : GetFileAttributesExA(path.bytes(), GetFileExInfoStandard, &data);
    if (!found)
        return false;
    constexpr DWORD not_plain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT;
    out.plain = (data.dwFileAttributes & not_plain) == 0;
    out.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    out.written =
        (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    return true;
}

std::FILE* open_plain_to_read(path_name path)
{
    HANDLE file = path.wide() ? CreateFileW(wide_units(path), GENERIC_READ, share_all, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr)
                              : CreateFileA(path.bytes(), GENERIC_READ, share_all, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE && GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return nullptr;
    }
    return stream_for(file, true);
}

entry_handle open_entry(path_name path, bool to_remove)
{
    const DWORD access = FILE_READ_ATTRIBUTES | (to_remove ? DELETE : 0);
    const DWORD flags = FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS;
    HANDLE entry = path.wide()
                       ? CreateFileW(wide_units(path), access, share_all, nullptr, OPEN_EXISTING, flags, nullptr)
                       : CreateFileA(path.bytes(), access, share_all, nullptr, OPEN_EXISTING, flags, nullptr);
    return entry == INVALID_HANDLE_VALUE ? nullptr : entry;
}

bool facts_of_entry(entry_handle entry, entry_facts& out)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(entry) != FILE_TYPE_DISK || !GetFileInformationByHandle(entry, &info))
        return false;
    constexpr DWORD not_plain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    auto ticks = [](const FILETIME& t) { return (std::uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime; };
    const std::uint64_t written = ticks(info.ftLastWriteTime), current = ticks(now);
    out.plain = (info.dwFileAttributes & not_plain) == 0;
    out.links = info.nNumberOfLinks;
    out.age_ms = current > written ? (current - written) / 10000 : 0;
    return true;
}

std::uint32_t final_path_of_entry(entry_handle entry, char16_t* out, std::uint32_t room)
{
    DWORD units = GetFinalPathNameByHandleW(entry, reinterpret_cast<wchar_t*>(out), room, FILE_NAME_NORMALIZED);
    // Too small a room is answered with the room needed, its terminator counted.
    return units == 0 || units < room ? units : units - 1;
}

bool remove_entry(entry_handle entry)
{
    FILE_DISPOSITION_INFO disposition{TRUE};
    return SetFileInformationByHandle(entry, FileDispositionInfo, &disposition, sizeof disposition) != FALSE;
}

void close_entry(entry_handle entry)
{
    CloseHandle(entry);
}

void for_each_name(path_name pattern, name_visitor visit, void* context)
{
    std::vector<wchar_t> converted;
    if (!pattern.wide())
        converted = platform::wide_of_ansi(pattern.bytes());
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW(pattern.wide() ? wide_units(pattern) : converted.data(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return;
    while (visit(reinterpret_cast<const char16_t*>(entry.cFileName), context) && FindNextFileW(search, &entry)) {
    }
    FindClose(search);
}

} // namespace platform

// Files: the runtime's shared streams and the file system's calls on names, one call each, and the
// checks of what a name is before a new file is put in its place.
#include "platform.h"
#include "win32/sharing.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <stdio.h>

namespace {

using platform::share_all;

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

} // namespace

namespace platform {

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

std::int64_t file_length(std::FILE* file)
{
    return _filelengthi64(_fileno(file));
}

int file_truncate(std::FILE* file, std::int64_t length)
{
    return _chsize_s(_fileno(file), length);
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

} // namespace platform

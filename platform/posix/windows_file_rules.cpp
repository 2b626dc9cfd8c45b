// Files as the Windows runtime and file system treat them, on the posix file system: only plain
// files are opened, a FIFO or a device is refused at once, the read-only attribute binds every
// caller, and a replace keeps the rules of the system's rename. At the end, the switches that let
// tests refuse replaces and removes, fill the disk and count the calls.
#include "platform.h"
#include "posix/stand_in.h"
#include "virtual_system/test_interface.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace {

using posix_stand_in::name_of_ansi;
using posix_stand_in::utf16_to_utf8;
using posix_stand_in::utf8_to_utf16;

// A name as the posix calls take it: UTF-8, whichever form the system was given.
std::string posix_name(platform::path_name path)
{
    return path.wide() ? utf16_to_utf8(path.units()) : name_of_ansi(path.bytes());
}

// A pattern as the system's listing reads it, for fnmatch: only * and ? are wild, so a name's
// brackets and backslashes stand for themselves.
std::string windows_wildcards(const std::string& pattern)
{
    std::string out;
    for (char c : pattern) {
        if (c == '[' || c == ']' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

std::atomic<std::uint64_t> file_calls{0};
// Replaces the tests asked to be refused, and how: as a file held open by a reader, or outright.
std::uint32_t replaces_to_refuse = 0;
platform::replace_result refusal = platform::replace_result::refused;
std::uint64_t replace_calls = 0;
std::uint32_t removes_to_refuse = 0;
// Tries of the POSIX rename form, and how many more the file system is to refuse as not taken.
std::uint64_t posix_rename_calls = 0;
std::uint32_t posix_renames_to_refuse = 0;

bool remove_name(const std::string& name)
{
    if (removes_to_refuse > 0) {
        --removes_to_refuse;
        return false;
    }
    return unlink(name.c_str()) == 0;
}

// Read-only as Windows has it, for every caller: root may write any file here, but on Windows the
// read-only attribute stops an administrator too. A file without a single write bit is read-only.
bool read_only(const struct stat& info)
{
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// Whether this process may open a file without a write bit for writing (root, or a process with
// the capability), so that the kernel's own refusal does not stand for the read-only attribute.
bool writes_past_write_bits()
{
    static const bool past = [] {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
        if (syscall(SYS_capget, &header, data) != 0)
            return true;
        return (data[CAP_TO_INDEX(CAP_DAC_OVERRIDE)].effective & CAP_TO_MASK(CAP_DAC_OVERRIDE)) != 0;
    }();
    return past;
}

// Whether this process may write the file `found` tells of, from its status where the mode bits
// decide: a process past the write bits writes any file with one, the owner by the owner's bit.
// For anyone else the system is asked (groups, lists of rights).
bool may_write(const std::string& name, const struct stat& found)
{
    if (writes_past_write_bits())
        return true;
    static const uid_t self = geteuid();
    if (found.st_uid == self)
        return (found.st_mode & S_IWUSR) != 0;
    return access(name.c_str(), W_OK) == 0;
}

// As Windows sees it: a missing name, or a plain file that may be written. Links count as
// something else, as reparse points do there, and so does a file with a second name. What was
// found is left in `found` (all zeros for a missing name).
bool replaceable_name(const std::string& name, struct stat& found)
{
    found = {};
    if (name.empty())
        return false;
    if (lstat(name.c_str(), &found) != 0) {
        found = {};
        return errno == ENOENT;
    }
    if (!S_ISREG(found.st_mode) || found.st_nlink > 1 || read_only(found))
        return false;
    return may_write(name, found);
}

// fopen as the Windows runtime behaves for the writer: only plain files are opened, and a FIFO or
// a device is refused at once instead of blocking the caller until another end appears (the open
// does not wait, and whatever it found is checked before anything is read; the descriptor stays
// non-blocking, which a plain file ignores); a read-only file is not opened for writing, whoever
// asks. As many system calls as the C library's own fopen: the open, one status, and later the
// writes and the close. The open cuts the file only where the kernel refuses a file without a
// write bit itself; a process that may write such a file cuts it after the check instead, one call
// more, so that a read-only file keeps its contents.
std::FILE* open_stream(const std::string& name, const char* mode)
{
    if (name.empty() || mode == nullptr || std::strchr("rwa", mode[0]) == nullptr)
        return nullptr;
    const bool update = std::strchr(mode, '+') != nullptr;
    int flags = mode[0] == 'r' ? (update ? O_RDWR : O_RDONLY) : (update ? O_RDWR : O_WRONLY) | O_CREAT;
    if (mode[0] == 'a')
        flags |= O_APPEND;
    const bool cut_after_check = mode[0] == 'w' && writes_past_write_bits();
    if (mode[0] == 'w' && !cut_after_check)
        flags |= O_TRUNC;
    int fd = open(name.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd == -1)
        return nullptr;
    struct stat info {};
    const bool writes = mode[0] != 'r' || update;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || (writes && read_only(info))) {
        close(fd);
        errno = EACCES;
        return nullptr;
    }
    if (cut_after_check && ftruncate(fd, 0) != 0) {
        close(fd);
        return nullptr;
    }
    return posix_stand_in::stream_on(fd, mode);
}

std::FILE* create_new_name(const std::string& name)
{
    if (name.empty())
        return nullptr;
    // 0666 less the umask: the permissions of any new file in that folder.
    int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd == -1)
        return nullptr;
    return posix_stand_in::stream_on(fd, "wb");
}

platform::replace_result replace_name(const std::string& from, const std::string& to)
{
    ++replace_calls;
    if (replaces_to_refuse > 0) {
        --replaces_to_refuse;
        return refusal;
    }
    // Windows refuses to put a file in place of a folder, a read-only file or a device.
    struct stat old {};
    if (!replaceable_name(to, old))
        return platform::replace_result::refused;
    // The file keeps its permissions: the new one was made with the folder's defaults, and a
    // private file must not become readable by everyone.
    if (old.st_mode != 0 && chmod(from.c_str(), old.st_mode & 07777) != 0)
        return platform::replace_result::refused;
    return std::rename(from.c_str(), to.c_str()) == 0 ? platform::replace_result::replaced
                                                      : platform::replace_result::refused;
}

std::uint64_t file_room = ~std::uint64_t{0};

} // namespace

namespace platform {

std::FILE* open_shared(path_name path, const char* mode)
{
    ++file_calls;
    return open_stream(posix_name(path), mode);
}

std::size_t file_read(void* buffer, std::size_t bytes, std::FILE* file)
{
    ++file_calls;
    return std::fread(buffer, 1, bytes, file);
}

std::size_t file_write(const void* buffer, std::size_t bytes, std::FILE* file)
{
    ++file_calls;
    std::size_t allowed = file_room < bytes ? static_cast<std::size_t>(file_room) : bytes;
    if (file_room != ~std::uint64_t{0})
        file_room -= allowed;
    return std::fwrite(buffer, 1, allowed, file);
}

int file_flush(std::FILE* file)
{
    ++file_calls;
    return std::fflush(file);
}

int file_close(std::FILE* file)
{
    ++file_calls;
    return std::fclose(file);
}

std::int64_t file_length(std::FILE* file)
{
    struct stat status {};
    if (fstat(posix_stand_in::descriptor_of(file), &status) != 0)
        return -1;
    return static_cast<std::int64_t>(status.st_size);
}

int file_truncate(std::FILE* file, std::int64_t length)
{
    return ftruncate(posix_stand_in::descriptor_of(file), static_cast<off_t>(length));
}

bool replaceable(path_name path)
{
    ++file_calls;
    struct stat found {};
    return replaceable_name(posix_name(path), found);
}

std::FILE* create_new_shared(path_name path)
{
    ++file_calls;
    return create_new_name(posix_name(path));
}

// The rename forms as the system's: the POSIX form tried while `form` says so (and, switched on
// by a test, not taken as by a file system without it), then the one rename there is.
replace_result replace_file(path_name from, path_name to, rename_form& form)
{
    ++file_calls;
    if (form == rename_form::posix_first) {
        ++posix_rename_calls;
        if (posix_renames_to_refuse > 0) {
            --posix_renames_to_refuse;
            form = rename_form::move_only;
        }
    }
    return replace_name(posix_name(from), posix_name(to));
}

bool remove_file(path_name path)
{
    ++file_calls;
    return remove_name(posix_name(path));
}

bool name_exists(path_name path)
{
    struct stat info {};
    return lstat(posix_name(path).c_str(), &info) == 0;
}

bool facts_of_file(path_name path, file_facts& out)
{
    ++file_calls;
    struct stat info {};
    if (lstat(posix_name(path).c_str(), &info) != 0)
        return false;
    out.plain = S_ISREG(info.st_mode);
    out.size = static_cast<std::uint64_t>(info.st_size);
    out.written = static_cast<std::uint64_t>(info.st_mtim.tv_sec) * 10000000u +
                  static_cast<std::uint64_t>(info.st_mtim.tv_nsec) / 100u;
    return true;
}

std::FILE* open_plain_to_read(path_name path)
{
    ++file_calls;
    return open_stream(posix_name(path), "rb");
}

namespace {

// An entry opened as itself: a symbolic link is refused at the open, as the system's own open of
// a reparse point would show it for what it is. Its name is kept to remove it by: the posix calls
// remove by name, so the name is checked to lead to the same file first.
struct posix_entry {
    int fd;
    std::string name;
};

} // namespace

entry_handle open_entry(path_name path, bool)
{
    ++file_calls;
    std::string name = posix_name(path);
    int fd = open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd == -1)
        return nullptr;
    return new posix_entry{fd, name};
}

bool facts_of_entry(entry_handle entry, entry_facts& out)
{
    struct stat info {};
    if (fstat(static_cast<posix_entry*>(entry)->fd, &info) != 0)
        return false;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const std::int64_t age_ms = (static_cast<std::int64_t>(now.tv_sec) - info.st_mtim.tv_sec) * 1000 +
                                (now.tv_nsec - info.st_mtim.tv_nsec) / 1000000;
    out.plain = S_ISREG(info.st_mode);
    out.links = static_cast<std::uint32_t>(info.st_nlink);
    out.age_ms = age_ms > 0 ? static_cast<std::uint64_t>(age_ms) : 0;
    return true;
}

std::uint32_t final_path_of_entry(entry_handle entry, char16_t* out, std::uint32_t room)
{
    char target[4096];
    std::string link = "/proc/self/fd/" + std::to_string(static_cast<posix_entry*>(entry)->fd);
    ssize_t bytes = readlink(link.c_str(), target, sizeof target - 1);
    if (bytes <= 0)
        return 0;
    target[bytes] = 0;
    std::u16string units = utf8_to_utf16(target);
    if (units.size() < room)
        std::memcpy(out, units.c_str(), (units.size() + 1) * sizeof(char16_t));
    return static_cast<std::uint32_t>(units.size());
}

bool remove_entry(entry_handle entry)
{
    ++file_calls;
    const auto* e = static_cast<posix_entry*>(entry);
    struct stat opened {
    }, named{};
    if (fstat(e->fd, &opened) != 0 || lstat(e->name.c_str(), &named) != 0 || opened.st_dev != named.st_dev ||
        opened.st_ino != named.st_ino)
        return false;
    return remove_name(e->name);
}

void close_entry(entry_handle entry)
{
    auto* e = static_cast<posix_entry*>(entry);
    close(e->fd);
    delete e;
}

void for_each_name(path_name pattern, name_visitor visit, void* context)
{
    std::string whole = posix_name(pattern);
    std::size_t slash = whole.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : whole.substr(0, slash);
    std::string name_pattern = windows_wildcards(slash == std::string::npos ? whole : whole.substr(slash + 1));
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr)
        return;
    while (dirent* entry = readdir(listing)) {
        if (fnmatch(name_pattern.c_str(), entry->d_name, FNM_PERIOD) != 0)
            continue;
        std::u16string name = utf8_to_utf16(entry->d_name);
        if (!visit(name.c_str(), context))
            break;
    }
    closedir(listing);
}

} // namespace platform

// The test interface.
extern "C" {

std::uint64_t posix_file_calls()
{
    return file_calls.load();
}

void posix_refuse_replaces(std::uint32_t count, int held)
{
    replaces_to_refuse = count;
    refusal = held != 0 ? platform::replace_result::held : platform::replace_result::refused;
}

void posix_refuse_posix_renames(std::uint32_t count)
{
    posix_renames_to_refuse = count;
}

std::uint64_t posix_posix_rename_calls()
{
    return posix_rename_calls;
}

std::uint64_t posix_replace_calls()
{
    return replace_calls;
}

void posix_refuse_removes(std::uint32_t count)
{
    removes_to_refuse = count;
}

void posix_limit_file_writes(std::uint64_t bytes)
{
    file_room = bytes;
}
}

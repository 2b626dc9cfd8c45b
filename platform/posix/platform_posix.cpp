// The posix stand-in for the system calls of the seam. Built as its own shared library so that
// the component and the test host share one set of timers and one clock, as they share the
// system's on Windows.
#include "platform.h"
#include "posix/posix_system.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwctype>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

std::atomic<std::int32_t> own_image_references{0};
std::atomic<std::uint32_t> deferred_image_releases{0};

// Windows-1252 0x80..0x9F; the undefined five map to themselves as Windows does (U+0081 ...).
const char16_t cp1252_high[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t cp1252_to_unit(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F)
        return cp1252_high[byte - 0x80];
    return byte;
}

// Characters the code page lacks become "?", as the system's default character. A table of every
// unit, made on first use, as the system's own conversion tables are.
const char* cp1252_of_units()
{
    static const std::vector<char> table = [] {
        std::vector<char> t(0x10000, '?');
        for (std::uint32_t u = 0; u < 0x80; ++u)
            t[u] = static_cast<char>(u);
        for (std::uint32_t u = 0xA0; u <= 0xFF; ++u)
            t[u] = static_cast<char>(u);
        for (int i = 0; i < 32; ++i)
            t[cp1252_high[i]] = static_cast<char>(0x80 + i);
        return t;
    }();
    return table.data();
}

// The posix file system takes UTF-8 names.
std::string utf16_to_utf8(const char16_t* text)
{
    std::string out;
    for (const char16_t* p = text; *p != 0; ++p) {
        std::uint32_t c = *p;
        if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Names as the system lists them; a byte that is not UTF-8 stands for itself, as a unit of its own.
std::u16string utf8_to_utf16(const char* text)
{
    std::u16string out;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0) {
        std::uint32_t c = *p;
        int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        bool whole = c < 0x80 || (c >= 0xC0 && c < 0xF8);
        for (int i = 1; whole && i <= more; ++i)
            whole = (p[i] & 0xC0) == 0x80;
        if (!whole) {
            out += static_cast<char16_t>(*p++);
            continue;
        }
        c &= more == 0 ? 0x7F : 0x3F >> more;
        for (int i = 1; i <= more; ++i)
            c = (c << 6) | (p[i] & 0x3F);
        p += more + 1;
        if (c >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

std::string mode_text(const char16_t* mode)
{
    std::string out;
    for (const char16_t* p = mode; *p != 0; ++p)
        out += static_cast<char>(*p);
    return out;
}

struct posix_timer {
    std::uintptr_t id;
    std::uint32_t interval;
    std::uint64_t due;
    platform::timer_proc proc;
};

std::vector<posix_timer>& timers()
{
    static std::vector<posix_timer> list;
    return list;
}

std::uint64_t clock_ms = 0;
std::uintptr_t next_timer_id = 0x1000;
std::int64_t time_base = 0;
std::atomic<std::uint64_t> file_calls{0};
// Replaces the tests asked to be refused, and how: as a file held open by a reader, or outright.
std::uint32_t replaces_to_refuse = 0;
platform::replace_result refusal = platform::replace_result::refused;
std::uint64_t replace_calls = 0;
// What each reading of the monotonic clock adds, and what the readings have added so far.
std::uint64_t monotonic_stall_us = 0;
std::uint64_t monotonic_stalled_us = 0;
std::uint32_t removes_to_refuse = 0;

bool remove_name(const std::string& name)
{
    if (removes_to_refuse > 0) {
        --removes_to_refuse;
        return false;
    }
    return unlink(name.c_str()) == 0;
}

// An ANSI name as the system would see it: each byte through the code page.
std::string name_of_ansi(const char* path)
{
    std::u16string wide;
    for (const char* p = path; *p != 0; ++p)
        wide += cp1252_to_unit(static_cast<unsigned char>(*p));
    return utf16_to_utf8(wide.c_str());
}

// Read-only as Windows has it, for every caller: root may write any file here, but on Windows the
// read-only attribute stops an administrator too. A file without a single write bit is read-only.
bool read_only(const struct stat& info)
{
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// As Windows sees it: a missing name, or a plain file that may be written. Links count as
// something else, as reparse points do there, and so does a file with a second name.
bool replaceable_name(const std::string& name)
{
    if (name.empty())
        return false;
    struct stat info {};
    if (lstat(name.c_str(), &info) != 0)
        return errno == ENOENT;
    return S_ISREG(info.st_mode) && info.st_nlink <= 1 && !read_only(info) && access(name.c_str(), W_OK) == 0;
}

// fopen as the Windows runtime behaves for the writer: only plain files are opened, and a FIFO or
// a device is refused at once instead of blocking the caller until another end appears (the open
// itself does not wait, and whatever it found is checked before anything is read or cut); a
// read-only file is not opened for writing, whoever asks.
std::FILE* open_stream(const std::string& name, const char* mode)
{
    if (name.empty() || mode == nullptr || std::strchr("rwa", mode[0]) == nullptr)
        return nullptr;
    const bool update = std::strchr(mode, '+') != nullptr;
    int flags = mode[0] == 'r' ? (update ? O_RDWR : O_RDONLY) : (update ? O_RDWR : O_WRONLY) | O_CREAT;
    if (mode[0] == 'a')
        flags |= O_APPEND;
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
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (mode[0] == 'w' && ftruncate(fd, 0) != 0) {
        close(fd);
        return nullptr;
    }
    std::FILE* stream = fdopen(fd, mode);
    if (stream == nullptr)
        close(fd);
    return stream;
}

std::FILE* create_new_name(const std::string& name)
{
    if (name.empty())
        return nullptr;
    // 0666 less the umask: the permissions of any new file in that folder.
    int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd == -1)
        return nullptr;
    std::FILE* stream = fdopen(fd, "wb");
    if (stream == nullptr)
        close(fd);
    return stream;
}

platform::replace_result replace_name(const std::string& from, const std::string& to)
{
    ++replace_calls;
    if (replaces_to_refuse > 0) {
        --replaces_to_refuse;
        return refusal;
    }
    // Windows refuses to put a file in place of a folder, a read-only file or a device.
    if (!replaceable_name(to))
        return platform::replace_result::refused;
    // The file keeps its permissions: the new one was made with the folder's defaults, and a
    // private file must not become readable by everyone.
    struct stat old {};
    if (stat(to.c_str(), &old) == 0 && chmod(from.c_str(), old.st_mode & 07777) != 0)
        return platform::replace_result::refused;
    return std::rename(from.c_str(), to.c_str()) == 0 ? platform::replace_result::replaced
                                                      : platform::replace_result::refused;
}

std::size_t heap_failure_from = 0;
std::uint64_t heap_requests = 0;
std::uint64_t heap_bytes = 0;
std::uint64_t file_room = ~std::uint64_t{0};

std::tm local_now()
{
    std::int64_t base = time_base;
    if (base == 0) {
        static const std::int64_t at_load = static_cast<std::int64_t>(std::time(nullptr));
        base = at_load;
    }
    std::time_t now = static_cast<std::time_t>(base + static_cast<std::int64_t>(clock_ms / 1000));
    // The clock moves in whole seconds here: the same second needs no second conversion (the
    // system reads its local time from a page it keeps up to date).
    static std::time_t last_now = 0;
    static bool last_local = false;
    static std::tm last_parts{};
    bool local = time_base == 0;
    if (now == last_now && local == last_local && now != 0)
        return last_parts;
    std::tm parts{};
    if (!local)
        gmtime_r(&now, &parts);
    else
        localtime_r(&now, &parts);
    last_now = now;
    last_local = local;
    last_parts = parts;
    return parts;
}

char* to_text(std::uint64_t magnitude, bool negative, char* out, int radix)
{
    if (radix < 2 || radix > 36) {
        out[0] = 0;
        return out;
    }
    char digits[platform::number_text_room];
    int n = 0;
    if (radix == 10) {
        // The usual radix by a constant, which the compiler turns into a multiplication.
        do {
            digits[n++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
    } else {
        do {
            int d = static_cast<int>(magnitude % static_cast<unsigned>(radix));
            digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
            magnitude /= static_cast<unsigned>(radix);
        } while (magnitude != 0);
    }
    char* p = out;
    if (negative)
        *p++ = '-';
    while (n > 0)
        *p++ = digits[--n];
    *p = 0;
    return out;
}

} // namespace

namespace platform {

std::int32_t atomic_increment(volatile std::int32_t* value)
{
    return __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST);
}

std::int32_t atomic_decrement(volatile std::int32_t* value)
{
    return __atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST);
}

int ansi_to_wide(const char* source, int source_bytes, char16_t* destination, int room_units)
{
    if (source == nullptr || source_bytes < 0 || room_units < source_bytes || (source_bytes > 0 && !destination))
        return 0;
    for (int i = 0; i < source_bytes; ++i)
        destination[i] = cp1252_to_unit(static_cast<unsigned char>(source[i]));
    return source_bytes;
}

int wide_to_ansi(const char16_t* source, int source_units, char* destination, int room_bytes)
{
    if (source == nullptr || source_units < 0 || (source_units > 0 && !destination))
        return 0;
    const char* table = cp1252_of_units();
    if (room_bytes < 0)
        return 0;
    // Never more bytes than units: with that much room the check below never fires.
    const int room = room_bytes >= source_units ? source_units : room_bytes;
    int written = 0;
    for (int i = 0; i < source_units; ++i) {
        char16_t unit = source[i];
        // A surrogate pair is one character the code page lacks: one default character.
        if ((unit & 0xFC00) == 0xD800 && i + 1 < source_units && (source[i + 1] & 0xFC00) == 0xDC00)
            ++i;
        if (written == room)
            return 0; // as the system: insufficient buffer
        destination[written++] = table[unit];
    }
    return written;
}

std::uint32_t to_lower_wide(std::uint32_t code_point)
{
    return static_cast<std::uint16_t>(std::towlower(static_cast<wint_t>(static_cast<std::uint16_t>(code_point))));
}

void* heap_resize(void* block, std::size_t bytes)
{
    ++heap_requests;
    heap_bytes += bytes;
    if (heap_failure_from != 0 && bytes >= heap_failure_from)
        return nullptr;
    return std::realloc(block, bytes);
}

void heap_free(void* block)
{
    std::free(block);
}

std::FILE* open_shared(const char16_t* path, const char16_t* mode)
{
    ++file_calls;
    return open_stream(utf16_to_utf8(path), mode_text(mode).c_str());
}

std::FILE* open_shared_ansi(const char* path, const char* mode)
{
    ++file_calls;
    return open_stream(name_of_ansi(path), mode);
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

bool replaceable(const char16_t* path)
{
    ++file_calls;
    return replaceable_name(utf16_to_utf8(path));
}

bool replaceable_ansi(const char* path)
{
    ++file_calls;
    return replaceable_name(name_of_ansi(path));
}

std::FILE* create_new_shared(const char16_t* path)
{
    ++file_calls;
    return create_new_name(utf16_to_utf8(path));
}

std::FILE* create_new_shared_ansi(const char* path)
{
    ++file_calls;
    return create_new_name(name_of_ansi(path));
}

replace_result replace_file(const char16_t* from, const char16_t* to)
{
    ++file_calls;
    return replace_name(utf16_to_utf8(from), utf16_to_utf8(to));
}

replace_result replace_file_ansi(const char* from, const char* to)
{
    ++file_calls;
    return replace_name(name_of_ansi(from), name_of_ansi(to));
}

bool remove_file(const char16_t* path)
{
    ++file_calls;
    return remove_name(utf16_to_utf8(path));
}

bool remove_file_ansi(const char* path)
{
    ++file_calls;
    return remove_name(name_of_ansi(path));
}

bool name_exists(const char16_t* path)
{
    struct stat info {};
    return lstat(utf16_to_utf8(path).c_str(), &info) == 0;
}

bool name_exists_ansi(const char* path)
{
    struct stat info {};
    return lstat(name_of_ansi(path).c_str(), &info) == 0;
}

void for_each_name(const char16_t* pattern, name_visitor visit, void* context)
{
    std::string whole = utf16_to_utf8(pattern);
    std::size_t slash = whole.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : whole.substr(0, slash);
    std::string name_pattern = slash == std::string::npos ? whole : whole.substr(slash + 1);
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

std::uint32_t process_id()
{
    return static_cast<std::uint32_t>(getpid());
}

bool process_running(std::uint32_t id)
{
    return kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM;
}

std::uint32_t tick_ms()
{
    return static_cast<std::uint32_t>(clock_ms);
}

void sleep_ms(std::uint32_t ms)
{
    if (ms == 0) {
        sched_yield();
        return;
    }
    timespec pause{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    nanosleep(&pause, nullptr);
}

std::uint64_t monotonic_us()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    monotonic_stalled_us += monotonic_stall_us;
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000u +
           monotonic_stalled_us;
}

std::int64_t file_length(std::FILE* file)
{
    struct stat status {};
    if (fstat(fileno(file), &status) != 0)
        return -1;
    return static_cast<std::int64_t>(status.st_size);
}

int file_truncate(std::FILE* file, std::int64_t length)
{
    return ftruncate(fileno(file), static_cast<off_t>(length));
}

std::uintptr_t set_thread_timer(std::uintptr_t, std::uint32_t interval_ms, timer_proc proc)
{
    if (proc == nullptr)
        return 0;
    // As the system, an interval below 10 ms runs at 10 ms.
    std::uint32_t interval = std::max<std::uint32_t>(interval_ms, 10);
    std::uintptr_t id = next_timer_id++;
    timers().push_back(posix_timer{id, interval, clock_ms + interval, proc});
    return id;
}

bool kill_thread_timer(std::uintptr_t id)
{
    auto& list = timers();
    auto it = std::find_if(list.begin(), list.end(), [id](const posix_timer& t) { return t.id == id; });
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

// There is nothing to unmap under a caller here: the references are only counted, for the tests.
bool reference_own_image()
{
    own_image_references.fetch_add(1);
    return true;
}

void release_own_image()
{
    own_image_references.fetch_sub(1);
}

bool release_own_image_once_left(const volatile std::int32_t*)
{
    own_image_references.fetch_sub(1);
    deferred_image_releases.fetch_add(1);
    return true;
}

void local_time_and_date(char* time_out, char* date_out)
{
    std::tm parts = local_now();
    auto two_digits = [](char* out, int value) {
        out[0] = static_cast<char>('0' + value / 10 % 10);
        out[1] = static_cast<char>('0' + value % 10);
    };
    two_digits(time_out, parts.tm_hour);
    two_digits(time_out + 3, parts.tm_min);
    two_digits(time_out + 6, parts.tm_sec);
    time_out[2] = time_out[5] = ':';
    time_out[8] = 0;
    two_digits(date_out, parts.tm_mon + 1);
    two_digits(date_out + 3, parts.tm_mday);
    two_digits(date_out + 6, parts.tm_year % 100);
    date_out[2] = date_out[5] = '/';
    date_out[8] = 0;
}

char* int_to_text(std::int32_t value, char* out, int radix)
{
    if (radix == 10 && value < 0)
        return to_text(static_cast<std::uint64_t>(-static_cast<std::int64_t>(value)), true, out, radix);
    return to_text(static_cast<std::uint32_t>(value), false, out, radix);
}

char* uint_to_text(std::uint32_t value, char* out, int radix)
{
    return to_text(value, false, out, radix);
}

char* int64_to_text(std::int64_t value, char* out, int radix)
{
    if (radix == 10 && value < 0)
        return to_text(0 - static_cast<std::uint64_t>(value), true, out, radix);
    return to_text(static_cast<std::uint64_t>(value), false, out, radix);
}

char* duplicate_text(const char* text)
{
    ++heap_requests;
    heap_bytes += std::strlen(text) + 1;
    if (heap_failure_from != 0 && std::strlen(text) + 1 >= heap_failure_from)
        return nullptr;
    return strdup(text);
}

} // namespace platform

extern "C" {

std::uint64_t posix_clock_now()
{
    return clock_ms;
}

std::uint32_t posix_clock_advance(std::uint64_t ms)
{
    std::uint64_t target = clock_ms + ms;
    std::uint32_t calls = 0;
    for (;;) {
        auto& list = timers();
        auto next = std::min_element(list.begin(), list.end(),
                                     [](const posix_timer& a, const posix_timer& b) { return a.due < b.due; });
        if (next == list.end() || next->due > target)
            break;
        clock_ms = next->due;
        next->due += next->interval;
        // The callback may kill or start timers, so nothing from the list is held across it.
        std::uintptr_t id = next->id;
        platform::timer_proc proc = next->proc;
        proc(nullptr, 0x0113 /* WM_TIMER */, id, static_cast<std::uint32_t>(clock_ms));
        ++calls;
    }
    clock_ms = target;
    return calls;
}

std::int32_t posix_own_image_references()
{
    return own_image_references.load();
}

std::uint32_t posix_deferred_image_releases()
{
    return deferred_image_releases.load();
}

std::uint32_t posix_timer_count()
{
    return static_cast<std::uint32_t>(timers().size());
}

void posix_set_time_base(std::int64_t seconds_since_epoch)
{
    time_base = seconds_since_epoch;
}

std::uint64_t posix_file_calls()
{
    return file_calls.load();
}

std::uint64_t posix_heap_requests()
{
    return heap_requests;
}

std::uint64_t posix_heap_bytes()
{
    return heap_bytes;
}

void posix_refuse_replaces(std::uint32_t count, int held)
{
    replaces_to_refuse = count;
    refusal = held != 0 ? platform::replace_result::held : platform::replace_result::refused;
}

std::uint64_t posix_replace_calls()
{
    return replace_calls;
}

void posix_stall_monotonic_clock(std::uint64_t us)
{
    monotonic_stall_us = us;
}

void posix_refuse_removes(std::uint32_t count)
{
    removes_to_refuse = count;
}

void posix_fail_heap_from(std::size_t bytes)
{
    heap_failure_from = bytes;
}

void posix_limit_file_writes(std::uint64_t bytes)
{
    file_room = bytes;
}
}

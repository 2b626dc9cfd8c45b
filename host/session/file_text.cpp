#include "session/file_text.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/host_files.h"
#include "titleformat/utf8.h"

#ifdef _WIN32
#include <windows.h>

#include <cwctype>

#include "core/win32_text.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tessaphon_host::session {
namespace {

constexpr char32_t replacement = 0xFFFD;

// Windows-1252 from 0x80 to 0x9F; the five holes map to the C1 controls, as the system does.
constexpr char16_t cp1252_high[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

std::string from_ansi(std::string_view bytes)
{
    std::string out;
    for (unsigned char b : bytes) {
        if (b >= 0x80 && b < 0xA0)
            append_utf8(out, cp1252_high[b - 0x80]);
        else
            append_utf8(out, b);
    }
    return out;
}

// Keeps well-formed sequences as they are and replaces each bad byte.
std::string checked_utf8(std::string_view bytes)
{
    std::string out;
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t size = utf8_char_size(bytes, i);
        std::uint32_t cp = 0;
        if (utf8_code_point(bytes.substr(i, size), cp))
            out.append(bytes.substr(i, size));
        else
            append_utf8(out, replacement);
        i += size;
    }
    return out;
}

// The first `limit` bytes through `read_some` (bytes read, 0 at the end, negative on failure), and
// whether one more byte follows them.
template <typename Read> bool read_up_to(std::string& bytes, std::size_t limit, bool& larger, Read read_some)
{
    char chunk[4096];
    long got = 0;
    while (bytes.size() < limit && (got = read_some(chunk, std::min(sizeof chunk, limit - bytes.size()))) > 0)
        bytes.append(chunk, static_cast<std::size_t>(got));
    if (got < 0)
        return false;
    if (bytes.size() == limit) {
        got = read_some(chunk, 1);
        larger = got > 0;
    }
    return got >= 0;
}

#ifdef _WIN32
// Windows' own reading of a name as a device's (CON, AUX, COM1 to COM9, ... in any folder, with any
// extension, whatever blanks or dots end them), asked of the system so that the rule is its own.
bool names_dos_device(const std::wstring& path)
{
    using is_device_name = ULONG(WINAPI*)(PCWSTR);
    static const auto is_device = reinterpret_cast<is_device_name>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlIsDosDeviceName_U")));
    return is_device != nullptr && is_device(path.c_str()) != 0;
}

// The device namespace (\\.\COM1, \\.\pipe\x, \\?\GLOBALROOT\...). Behind the prefix a drive, a share or a
// volume names files as usual.
bool in_device_namespace(const std::wstring& path)
{
    if (path.size() < 4 || path[0] != L'\\' || path[1] != L'\\' || (path[2] != L'.' && path[2] != L'?') ||
        path[3] != L'\\')
        return false;
    const wchar_t* rest = path.c_str() + 4;
    bool drive = std::iswalpha(rest[0]) && rest[1] == L':';
    return !drive && _wcsnicmp(rest, L"UNC\\", 4) != 0 && _wcsnicmp(rest, L"Volume{", 7) != 0;
}
#else
const char* kind_of(mode_t mode)
{
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISDIR(mode))
        return "a folder";
    return "not a plain file";
}
#endif

} // namespace

plain_read read_plain_file(const std::string& path, std::string& bytes, std::size_t limit, bool& larger,
                           std::string& why)
{
    bytes.clear();
    larger = false;
    why.clear();
#ifdef _WIN32
    const std::wstring wide = widen(path);
    if (names_dos_device(wide) || in_device_namespace(wide)) {
        why = "the name is a device's, not a file's";
        return plain_read::not_plain;
    }
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return plain_read::missing;
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        why = "a device or a pipe, not a file";
        return plain_read::not_plain;
    }
    bool ok = read_up_to(bytes, limit, larger, [file](char* to, std::size_t size) {
        DWORD got = 0;
        return ReadFile(file, to, static_cast<DWORD>(size), &got, nullptr) ? static_cast<long>(got) : -1L;
    });
    if (!ok)
        why = "a read failed (error " + std::to_string(GetLastError()) + ")";
    CloseHandle(file);
#else
    // Looked at before it is opened, so that nothing but a plain file is ever opened; and opened
    // without waiting, in case something else took the name in between.
    struct stat seen;
    if (::stat(path.c_str(), &seen) != 0)
        return plain_read::missing;
    if (!S_ISREG(seen.st_mode)) {
        why = kind_of(seen.st_mode);
        return plain_read::not_plain;
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return plain_read::missing;
    if (::fstat(fd, &seen) != 0 || !S_ISREG(seen.st_mode)) {
        ::close(fd);
        why = kind_of(seen.st_mode);
        return plain_read::not_plain;
    }
    bool ok = read_up_to(bytes, limit, larger, [fd](char* to, std::size_t size) {
        ssize_t got;
        do
            got = ::read(fd, to, size);
        while (got < 0 && errno == EINTR);
        return static_cast<long>(got);
    });
    if (!ok)
        why = std::string("a read failed: ") + std::strerror(errno);
    ::close(fd);
#endif
    return ok ? plain_read::read : plain_read::failed;
}

bool read_file_bytes(const std::string& path, std::string& bytes, std::size_t limit, bool* larger, std::string* why)
{
    bytes.clear();
    if (larger)
        *larger = false;
    auto reason = [why](const char* fallback) {
        if (why != nullptr)
            *why = errno != 0 ? std::strerror(errno) : fallback;
    };
    errno = 0;
    std::FILE* f = open_file(path, "rb");
    if (!f) {
        reason("the name does not convert");
        return false;
    }
    char chunk[4096];
    std::size_t got = 0;
    while (bytes.size() < limit && (got = std::fread(chunk, 1, std::min(sizeof chunk, limit - bytes.size()), f)) > 0)
        bytes.append(chunk, got);
    // One byte more tells whether the file goes on past the limit.
    bool more = bytes.size() == limit && std::fread(chunk, 1, 1, f) == 1;
    bool ok = !std::ferror(f);
    if (!ok)
        reason("a read failed");
    std::fclose(f);
    if (larger)
        *larger = more;
    return ok;
}

decoded_text decode_file_text(std::string_view bytes)
{
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        return {checked_utf8(bytes.substr(3)), "UTF-8"};
    if (bytes.substr(0, 2) == "\xFF\xFE")
        return {utf8_of_utf16le(bytes.substr(2)), "UTF-16LE"};
    // Without a mark, UTF-8 when it is UTF-8 to its last byte and not plain ASCII: a file in
    // Windows-1252 with letters beyond ASCII is almost never valid UTF-8.
    if (std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
        std::string utf8 = checked_utf8(bytes);
        if (utf8 == bytes)
            return {std::move(utf8), "UTF-8 without a mark"};
    }
    return {from_ansi(bytes), "ANSI"};
}

std::string terminal_lines(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        out += text[i];
    }
    return out;
}

} // namespace tessaphon_host::session

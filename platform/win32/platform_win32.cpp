// The win32 side of the seam: each function is one system or runtime call.
#include "platform.h"

#include <windows.h>

#include <share.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <wctype.h>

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

std::uintptr_t set_thread_timer(std::uintptr_t requested_id, std::uint32_t interval_ms, timer_proc proc)
{
    return SetTimer(nullptr, requested_id, interval_ms, reinterpret_cast<TIMERPROC>(proc));
}

bool kill_thread_timer(std::uintptr_t id)
{
    return KillTimer(nullptr, id) != FALSE;
}

void local_time_text(char* out)
{
    _strtime(out);
}

void local_date_text(char* out)
{
    _strdate(out);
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

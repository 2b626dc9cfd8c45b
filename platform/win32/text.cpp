// Text in the ANSI code page and the wide character's lower case, as the system converts them.
#include "platform.h"

#include <windows.h>

#include <wctype.h>

namespace platform {

static_assert(sizeof(char16_t) == sizeof(wchar_t), "UTF-16 units are wide characters here");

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

} // namespace platform

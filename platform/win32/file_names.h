#pragma once
// What the file functions share: the sharing every file opened by handle grants, and names in the
// system's wide form.
#include "platform.h"

#include <windows.h>

#include <vector>

namespace platform {

// Its readers may read, write and delete or rename a file while the component has it open.
constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

inline const wchar_t* wide_units(path_name path)
{
    static_assert(sizeof(char16_t) == sizeof(wchar_t), "UTF-16 units are wide characters here");
    return reinterpret_cast<const wchar_t*>(path.units());
}

// An ANSI name through the ANSI code page, for the calls that have no ANSI form.
inline std::vector<wchar_t> wide_of_ansi(const char* text)
{
    int units = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::vector<wchar_t> wide(units > 0 ? static_cast<std::size_t>(units) : 1, L'\0');
    if (units > 0)
        MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), units);
    return wide;
}

} // namespace platform

#include "titleformat/case_map.h"

#include <windows.h>

namespace tessaphon_host::titleformat::detail {
namespace {

int to_utf16(std::uint32_t cp, wchar_t (&out)[2])
{
    if (cp < 0x10000) {
        out[0] = static_cast<wchar_t>(cp);
        return 1;
    }
    cp -= 0x10000;
    out[0] = static_cast<wchar_t>(0xD800 + (cp >> 10));
    out[1] = static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
    return 2;
}

// The invariant locale keeps the mapping the same for every user (no Turkish dotless i). False
// when the system refuses the kind of mapping; a result that is not one code point keeps `cp`.
bool map_with(std::uint32_t& cp, DWORD flags)
{
    wchar_t in[2], out[2];
    int size = to_utf16(cp, in);
    int got = LCMapStringEx(LOCALE_NAME_INVARIANT, flags, in, size, out, 2, nullptr, nullptr, 0);
    if (got == 0)
        return false;
    if (got == 1 && (out[0] < 0xD800 || out[0] > 0xDFFF))
        cp = out[0];
    else if (got == 2 && out[0] >= 0xD800 && out[0] <= 0xDBFF && out[1] >= 0xDC00 && out[1] <= 0xDFFF)
        cp = 0x10000 + ((static_cast<std::uint32_t>(out[0]) - 0xD800) << 10) + (out[1] - 0xDC00);
    return true;
}

} // namespace

std::uint32_t map_code_point(std::uint32_t cp, case_kind kind)
{
    std::uint32_t mapped = cp;
    switch (kind) {
    case case_kind::upper:
        map_with(mapped, LCMAP_UPPERCASE);
        break;
    case case_kind::lower:
        map_with(mapped, LCMAP_LOWERCASE);
        break;
    case case_kind::title:
        // Title case is known to newer systems only; where it is refused, upper case stands in.
        if (!map_with(mapped, LCMAP_TITLECASE))
            map_with(mapped, LCMAP_UPPERCASE);
        break;
    }
    return mapped;
}

} // namespace tessaphon_host::titleformat::detail

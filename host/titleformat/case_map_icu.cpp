#include "titleformat/case_map.h"

#include <unicode/uchar.h>

namespace tessaphon_host::titleformat::detail {

std::uint32_t map_code_point(std::uint32_t cp, case_kind kind)
{
    auto c = static_cast<UChar32>(cp);
    switch (kind) {
    case case_kind::upper:
        return static_cast<std::uint32_t>(u_toupper(c));
    case case_kind::lower:
        return static_cast<std::uint32_t>(u_tolower(c));
    case case_kind::title:
        return static_cast<std::uint32_t>(u_totitle(c));
    }
    return cp;
}

} // namespace tessaphon_host::titleformat::detail

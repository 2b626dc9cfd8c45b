#pragma once
// One code point through Unicode's simple case mappings (one code point to one), as the system's
// Unicode library knows them: ICU natively, the system's own tables on Windows. Everything else of
// the case functions (walking UTF-8, word starts) is shared; only this lookup differs per platform.
#include <cstdint>

namespace tessaphon_host::titleformat::detail {

enum class case_kind { upper, lower, title };

// A code point without a mapping of that kind, or one the system cannot map, comes back unchanged.
std::uint32_t map_code_point(std::uint32_t cp, case_kind kind);

} // namespace tessaphon_host::titleformat::detail

#pragma once
// What the writer's files hold for the text "Né": N, then é (U+00E9), which is one byte in
// Windows-1252. Inline, so that tables of cases built from them at load see them made.
#include <initializer_list>

#include "engine_fixture.h"

namespace engine_test {

inline const bytes text_ansi = {0x4E, 0xE9};
inline const bytes text_utf8 = {0x4E, 0xC3, 0xA9};
inline const bytes text_utf16 = {0x4E, 0x00, 0xE9, 0x00};
inline const bytes mark_utf8 = {0xEF, 0xBB, 0xBF};
inline const bytes mark_utf16 = {0xFF, 0xFE};
inline const bytes crlf = {0x0D, 0x0A};
inline const bytes crlf_utf16 = {0x0D, 0x00, 0x0A, 0x00};

// The same, indexed by file_format: the text, the mark a file starts with, the default separator.
// 3 is UTF-8 without a mark.
inline const bytes text_of[] = {text_ansi, text_utf8, text_utf16, text_utf8};
inline const bytes mark_of[] = {{}, mark_utf8, mark_utf16, {}};
inline const bytes separator_of[] = {crlf, crlf, crlf_utf16, crlf};

inline bytes cat(std::initializer_list<bytes> parts)
{
    bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

} // namespace engine_test

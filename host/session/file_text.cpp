#include "session/file_text.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/host_files.h"
#include "titleformat/utf8.h"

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

std::string from_utf16le(std::string_view bytes)
{
    std::string out;
    std::size_t i = 0;
    auto unit = [&](std::size_t at) {
        return static_cast<char16_t>(static_cast<unsigned char>(bytes[at]) |
                                     (static_cast<unsigned char>(bytes[at + 1]) << 8));
    };
    for (; i + 1 < bytes.size(); i += 2) {
        char16_t u = unit(i);
        if (u >= 0xD800 && u < 0xDC00 && i + 3 < bytes.size()) {
            char16_t low = unit(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                append_utf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        append_utf8(out, (u >= 0xD800 && u < 0xE000) ? replacement : char32_t(u));
    }
    if (i < bytes.size())
        append_utf8(out, replacement); // an odd last byte
    return out;
}

// Keeps well-formed sequences as they are and replaces each bad byte.
std::string checked_utf8(std::string_view bytes)
{
    std::string out;
    std::size_t i = 0;
    while (i < bytes.size()) {
        unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            out += bytes[i++];
            continue;
        }
        std::size_t need = (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : 0;
        if (need == 0 || i + need >= bytes.size()) {
            append_utf8(out, replacement);
            ++i;
            continue;
        }
        char32_t c = b & (0x3F >> need);
        bool good = true;
        for (std::size_t k = 1; k <= need; ++k) {
            unsigned char t = static_cast<unsigned char>(bytes[i + k]);
            if ((t & 0xC0) != 0x80) {
                good = false;
                break;
            }
            c = (c << 6) | (t & 0x3F);
        }
        static constexpr char32_t lowest[] = {0, 0x80, 0x800, 0x10000};
        if (!good || c < lowest[need] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
            append_utf8(out, replacement);
            ++i;
            continue;
        }
        out.append(bytes.substr(i, need + 1));
        i += need + 1;
    }
    return out;
}

} // namespace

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
        return {from_utf16le(bytes.substr(2)), "UTF-16LE"};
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

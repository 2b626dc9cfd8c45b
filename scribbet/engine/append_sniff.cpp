#include "engine/append_sniff.h"

#include <cstring>

#include "engine/output_stream.h"
#include "platform.h"
#include "text/conversions.h"

namespace scribbet {

namespace {

// Read through the rest of a file in pieces this long: a log grows without end, so it is never
// held whole.
constexpr std::size_t piece_bytes = 4096;
// The longest sequence UTF-8 has for a code point UTF-16 can carry.
constexpr std::size_t longest_sequence = 4;

// Whether every byte from here to the end of the file belongs to a UTF-8 sequence of a code point
// UTF-16 can carry, in its shortest form and not a surrogate. `head` holds the first `n` bytes,
// already read; a sequence cut by the end of the file is not UTF-8.
bool rest_is_utf8(std::FILE* file, const unsigned char* head, std::size_t n)
{
    unsigned char piece[longest_sequence + piece_bytes];
    std::memcpy(piece, head, n);
    std::size_t held = n;
    bool at_end = n < longest_sequence;
    for (;;) {
        if (!at_end) {
            std::size_t got = platform::file_read(piece + held, piece_bytes, file);
            at_end = got < piece_bytes;
            held += got;
        }
        std::size_t at = 0;
        while (at < held) {
            if (piece[at] < 0x80) {
                ++at;
                continue;
            }
            const auto left = static_cast<std::uint32_t>(held - at);
            std::uint32_t code_point = 0;
            std::uint32_t length = utf8_decode(reinterpret_cast<const char*>(piece + at), &code_point, left);
            if (length == 0) {
                // Cut by the end of the piece: it goes on in the next one.
                if (!at_end && left < longest_sequence)
                    break;
                return false;
            }
            if (code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF))
                return false;
            at += length;
        }
        if (at_end)
            return true;
        std::memmove(piece, piece + at, held - at);
        held -= at;
    }
}

continuation classify(std::FILE* file, const unsigned char* head, std::size_t n, std::int32_t configured)
{
    if (n == 0)
        return {configured, true, true};
    if (n >= 2 && head[0] == 0xFF && head[1] == 0xFE)
        return {encodings::utf16le, false, n == 2};
    // Chosen as UTF-8 without a mark, a UTF-8 file is continued as chosen, mark or not: the bytes
    // of the text are the same.
    const std::int32_t utf8_continued = configured == encodings::utf8_no_mark ? configured : encodings::utf8;
    if (n >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF)
        return {utf8_continued, false, n == 3};
    // Without a mark a file reads as ANSI. Chosen as UTF-8 without a mark, a file that is UTF-8 to
    // its last byte is taken for one of its own; anything else is some code page, and UTF-8 after it
    // would leave the file in two encodings.
    if (configured == encodings::utf8_no_mark && rest_is_utf8(file, head, n))
        return {configured, false, false};
    return {encodings::ansi, false, false};
}

} // namespace

continuation sniff(output_names& path, std::int32_t configured)
{
    std::FILE* file = open_output(path, "rb");
    if (file == nullptr)
        return {configured, true, true};
    unsigned char head[longest_sequence] = {};
    std::size_t n = platform::file_read(head, sizeof head, file);
    continuation how = classify(file, head, n, configured);
    platform::file_close(file);
    return how;
}

} // namespace scribbet

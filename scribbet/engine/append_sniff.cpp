#include "engine/append_sniff.h"

#include "engine/output_stream.h"
#include "platform.h"

namespace scribbet {

namespace {

continuation classify(const unsigned char* head, std::size_t n, std::int32_t configured)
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
    // Without a mark a file reads as ANSI, unless UTF-8 without a mark is what was chosen.
    return {configured == encodings::utf8_no_mark ? configured : encodings::ansi, false, false};
}

} // namespace

continuation sniff(output_names& path, std::int32_t configured)
{
    std::FILE* file = open_output(path, "rb");
    if (file == nullptr)
        return {configured, true, true};
    unsigned char head[4] = {};
    std::size_t n = platform::file_read(head, sizeof head, file);
    platform::file_close(file);
    return classify(head, n, configured);
}

} // namespace scribbet

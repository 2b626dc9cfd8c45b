#include "engine/output_stream.h"

#include "platform.h"
#include "tessaphon/utf8api.h"
#include "text/conversions.h"
#include "text/text_buffer.h"

namespace scribbet {

namespace {

struct byte_order_mark {
    const char* bytes;
    std::size_t count;
};

// Indexed by encoding. ANSI files carry no mark.
const byte_order_mark marks[] = {
    {"", 0},
    {"\xEF\xBB\xBF", 3},
    {"\xFF\xFE", 2},
};

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "UTF-16 units are written as they lie in memory, which must be low byte first"
#endif

} // namespace

bool known_encoding(std::int32_t e)
{
    return e >= encodings::ansi && e <= encodings::utf16le;
}

// The readers the file exists for may have it open at any time, so every open is shared. The
// host's window library is asked before every open which form the system takes.
std::FILE* open_output(output_names& path, const char* mode)
{
    const system_name& name = path.form(IsUnicode() != 0);
    if (!name.usable())
        return nullptr;
    if (name.unicode()) {
        char16_t wide_mode[4] = {};
        for (std::size_t i = 0; i < 3 && mode[i] != 0; ++i)
            wide_mode[i] = static_cast<char16_t>(mode[i]);
        return platform::open_shared(name.wide(), wide_mode);
    }
    return platform::open_shared_ansi(name.ansi(), mode);
}

void output_stream::put(const void* bytes, std::size_t count)
{
    if (count > 0 && platform::file_write(bytes, count, file_) != count)
        ok_ = false;
}

void output_stream::put_mark(std::int32_t e)
{
    put(marks[e].bytes, marks[e].count);
}

bool encoded_text::encode(const char* text, std::uint32_t length, std::int32_t e)
{
    encoding_ = e;
    bytes_ = nullptr;
    size_ = 0;
    switch (e) {
    case encodings::ansi: {
        // An ANSI character never takes more bytes than its UTF-8 form.
        if (ansi_.set_size(length + 1) == nullptr)
            return false;
        char* out = reinterpret_cast<char*>(ansi_.data);
        bool out_of_memory = false;
        std::uint32_t n = utf8_run_to_ansi(text, length, out, &out_of_memory);
        if (out_of_memory)
            return false;
        bytes_ = out;
        size_ = n;
        return true;
    }
    case encodings::utf8:
        bytes_ = text;
        size_ = length;
        return true;
    case encodings::utf16le:
        wide_ = wide_copy_of_utf8_run(text, length);
        if (!wide_.allocated())
            return false;
        bytes_ = wide_.get();
        size_ = wide_.size() * sizeof(char16_t);
        return true;
    default:
        return true;
    }
}

void output_stream::put_text(const char* text, std::uint32_t length, std::int32_t e)
{
    encoded_text encoded;
    if (!encoded.encode(text, length, e)) {
        ok_ = false;
        return;
    }
    put(encoded.bytes(), encoded.size());
}

void output_stream::put_text(const char* text, std::int32_t e)
{
    put_text(text, bounded_length(text, no_limit), e);
}

void output_stream::put_contents(const encoded_text& contents)
{
    if (known_encoding(contents.encoding())) {
        put_mark(contents.encoding());
        put(contents.bytes(), contents.size());
    }
}

// The flush comes first because the last buffered bytes only meet the disk there, and not every
// runtime's close reports it.
bool output_stream::close()
{
    if (platform::file_flush(file_) != 0)
        ok_ = false;
    if (platform::file_close(file_) != 0)
        ok_ = false;
    file_ = nullptr;
    return ok_;
}

} // namespace scribbet

#include "engine/output_stream.h"

#include <cstring>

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

// Indexed by encoding. ANSI files carry no mark, nor do those of UTF-8 without one.
const byte_order_mark marks[] = {
    {"", 0},
    {"\xEF\xBB\xBF", 3},
    {"\xFF\xFE", 2},
    {"", 0},
};

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "UTF-16 units are written as they lie in memory, which must be low byte first"
#endif

} // namespace

bool known_encoding(std::int32_t e)
{
    return e >= encodings::ansi && e <= encodings::utf8_no_mark;
}

// The readers the file exists for may have it open at any time, so every open is shared. The
// host's window library is asked before every open which form the system takes.
std::FILE* open_output(output_names& path, const char* mode)
{
    const system_name& name = path.form(IsUnicode() != 0);
    if (!name.usable())
        return nullptr;
    return platform::open_shared(name.given(), mode);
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

namespace {

// Up to this many bytes a UTF-8 text is copied behind its mark, so that the runtime gets one
// write; past it the copy costs more than the runtime's one extra call.
constexpr std::uint32_t joined_utf8_bytes = 1u << 16;

// `bytes` of the store, grown if it holds fewer; null when memory ran out.
std::uint8_t* store_room(std::uint64_t bytes)
{
    if (bytes > 0xFFFFFFFFu)
        return nullptr;
    if (encoding_store.data != nullptr && encoding_store.capacity >= bytes)
        return encoding_store.data;
    return encoding_store.set_size(static_cast<std::uint32_t>(bytes));
}

} // namespace

void release_encoding_store()
{
    encoding_store.release();
}

bool encoded_text::encode(const char* text, std::uint32_t length, std::int32_t e, bool with_mark)
{
    encoding_ = e;
    holds_mark_ = false;
    bytes_ = nullptr;
    size_ = 0;
    if (e == encodings::bytes_as_given) {
        bytes_ = text;
        size_ = length;
        return true;
    }
    if (!known_encoding(e))
        return true;
    const std::size_t mark = with_mark ? marks[e].count : 0;
    switch (e) {
    case encodings::ansi: {
        // An ANSI character never takes more bytes than its UTF-8 form; ANSI files carry no mark.
        std::uint8_t* out = store_room(static_cast<std::uint64_t>(length) + 1);
        if (out == nullptr)
            return false;
        bool out_of_memory = false;
        std::uint32_t n = utf8_run_to_ansi(text, length, reinterpret_cast<char*>(out), &out_of_memory);
        if (out_of_memory)
            return false;
        bytes_ = out;
        size_ = n;
        return true;
    }
    case encodings::utf8:
    case encodings::utf8_no_mark: {
        if (mark == 0 || length > joined_utf8_bytes) {
            bytes_ = text;
            size_ = length;
            return true;
        }
        std::uint8_t* out = store_room(mark + length);
        if (out == nullptr)
            return false;
        std::memcpy(out, marks[e].bytes, mark);
        std::memcpy(out + mark, text, length);
        holds_mark_ = true;
        bytes_ = out;
        size_ = mark + length;
        return true;
    }
    default: {
        // UTF-16LE. One unit per byte at most, and the terminator the conversion writes.
        std::uint8_t* out = store_room(mark + (static_cast<std::uint64_t>(length) + 1) * sizeof(char16_t));
        if (out == nullptr)
            return false;
        std::memcpy(out, marks[e].bytes, mark);
        std::uint32_t units = utf8_run_to_utf16(text, length, reinterpret_cast<char16_t*>(out + mark));
        holds_mark_ = mark != 0;
        bytes_ = out;
        size_ = mark + units * sizeof(char16_t);
        return true;
    }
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
    if (contents.encoding() == encodings::bytes_as_given)
        put(contents.bytes(), contents.size());
    else if (known_encoding(contents.encoding())) {
        if (!contents.holds_mark())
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

// The text buffer under random sequences of its five operations, beside a plain string that says
// what it must hold. After every step: length() equals strlen(get_text()), get_text is never null,
// the storage holds length + 1 bytes whenever there is text, and the text is the model's.
// Sources are slices of the input in exactly sized blocks (so an overread shows), the buffer's own
// text (append and set of a part of itself), or null.
//
// Each step is 4 bytes: operation, argument a, argument b, argument c.
//
// Appends that would take the text past max_text are skipped. An append of the buffer's own text
// doubles it, so a hundred-byte input asked for a gigabyte (and its model as much again), and a
// long run's memory followed the largest such input found. The buffer's code has no threshold of
// its own past a few dozen bytes; its 32-bit bound is out of reach of any input either way.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "text/text_buffer.h"

namespace {

constexpr std::uint32_t no_limit = 0xFFFFFFFFu;
constexpr std::size_t max_text = 1u << 16;

[[noreturn]] void fail(const char* what, int step)
{
    std::fprintf(stderr, "step %d: %s\n", step, what);
    std::abort();
}

void check(scribbet::text_buffer& buffer, const std::string& model, int step)
{
    const char* text = buffer.get_text();
    if (text == nullptr)
        fail("get_text is null", step);
    if (std::strlen(text) != buffer.length())
        fail("length differs from the text", step);
    if (buffer.length() > 0 && buffer.storage().size < buffer.length() + 1)
        fail("storage smaller than the text and its zero", step);
    if (std::string_view(text, buffer.length()) != model)
        fail("text differs from the model", step);
}

// Bytes before the first zero, at most limit.
std::size_t measured(const char* s, std::uint32_t limit)
{
    if (s == nullptr)
        return 0;
    std::size_t n = 0;
    while (n < limit && s[n] != 0)
        ++n;
    return n;
}

void run(const std::uint8_t* data, std::size_t size, scribbet::text_buffer& buffer, scribbet::heap_text& copy)
{
    std::string model;
    std::string copy_model;
    std::string piece; // what the step's source holds, read before the step; kept for its storage
    check(buffer, model, -1);
    int step = 0;
    for (std::size_t at = 0; at + 4 <= size; at += 4, ++step) {
        std::uint8_t op = data[at], a = data[at + 1], b = data[at + 2], c = data[at + 3];
        // A source: a slices of the input after this step, b its length, terminated when c is odd.
        std::size_t from = at + 4 + a;
        std::size_t count = from <= size ? (b < size - from ? b : size - from) : 0;
        bool terminated = (c & 1) != 0;
        char* slice = static_cast<char*>(std::malloc(count + (terminated ? 1 : 0)));
        if (count > 0)
            std::memcpy(slice, data + from, count);
        if (terminated)
            slice[count] = 0;
        // An unterminated slice is only ever read up to its size.
        std::uint32_t wanted = (c & 2) ? no_limit : c >> 2;
        std::uint32_t limit = terminated || wanted < count ? wanted : static_cast<std::uint32_t>(count);

        const char* source = slice;
        if ((op & 0x30) == 0x10 && buffer.length() > 0) { // the buffer's own text
            std::uint32_t offset = a % buffer.length();
            source = buffer.get_text() + offset;
            limit = (c & 2) ? no_limit : c >> 2;
        } else if ((op & 0x30) == 0x20) {
            source = nullptr;
        }
        piece.assign(source ? source : "", measured(source, limit));

        switch (op & 0x07) {
        case 0:
        case 1:
            if (model.size() + piece.size() > max_text)
                break;
            buffer.append(source, limit);
            model += piece;
            break;
        case 2:
            buffer.set(source, limit);
            model = piece;
            break;
        case 3: {
            std::uint32_t length = (op & 0x08) ? (static_cast<std::uint32_t>(a) << 8 | b) : a;
            buffer.truncate(length);
            if (length < model.size())
                model.resize(length);
            break;
        }
        case 4:
            if (buffer.length() != model.size())
                fail("length()", step);
            break;
        case 5:
            copy.assign(source, limit);
            copy_model = piece;
            if (copy_model != copy.get() || copy.is_set() != !copy_model.empty())
                fail("heap_text assign", step);
            break;
        case 6:
            // A copy of a part of the heap text's own value.
            if (copy.is_set()) {
                std::size_t length = std::strlen(copy.get());
                std::size_t offset = a % length;
                std::uint32_t own_limit = (c & 2) ? no_limit : c >> 2;
                copy_model = std::string(copy.get() + offset, measured(copy.get() + offset, own_limit));
                copy.assign(copy.get() + offset, own_limit);
                if (copy_model != copy.get())
                    fail("heap_text assign of itself", step);
            }
            break;
        default: {
            scribbet::text_buffer other(model.c_str());
            buffer.copy_from(other);
            break;
        }
        }
        std::free(slice);
        check(buffer, model, step);
    }
}

} // namespace

// The sanitizer keeps freed blocks (256 MB of them by default) to catch their later use, and keeps
// the memory of every block size it has handed out. Each step here frees blocks of a new size, up to
// max_text, so a long run's memory crept up past half a gigabyte. A use after free in the buffer
// reads storage freed within the same operation; 32 MB holds hundreds of steps' worth of frees.
extern "C" const char* __asan_default_options()
{
    return "quarantine_size_mb=32";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    scribbet::heap_text copy;
    // The first byte picks the storage policy: the plain one, or the formatter's power-of-two steps.
    if (data[0] & 1) {
        scribbet::text_buffer buffer(scribbet::growth_mode::pow2_fit);
        run(data + 1, size - 1, buffer, copy);
    } else {
        scribbet::text_buffer buffer;
        run(data + 1, size - 1, buffer, copy);
    }
    return 0;
}

// The message formatter on arbitrary formats. Two passes over each input:
//  - the raw bytes as the format, with a pool of arguments that includes the extreme values: no
//    crash, no read past the format's terminator, a consistent result;
//  - the format reduced to 7-bit bytes, against a model of the formatter written from its rules,
//    with arguments whose low byte is ASCII (what "%c" prints for a byte of 0x80 and above is
//    left open).
// Widths are capped by the harness: the component's formats are its own constants, and a width of
// a billion would only measure the machine's memory.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "text/format_message.h"

namespace {

constexpr std::uint32_t widest_field = 4096;

[[noreturn]] void fail(const char* what, const std::string& format, const std::string& got, const std::string& want)
{
    std::fprintf(stderr, "mismatch: %s\nformat: %s\ngot:  [%s]\nwant: [%s]\n", what, format.c_str(), got.c_str(),
                 want.c_str());
    std::abort();
}

bool width_too_large(const char* format)
{
    for (const char* p = format; *p != 0; ++p) {
        if (*p != '%')
            continue;
        const char* q = p + 1;
        if (*q == '+')
            ++q;
        std::uint64_t width = 0;
        for (; *q >= '0' && *q <= '9'; ++q)
            if ((width = width * 10 + static_cast<std::uint64_t>(*q - '0')) > widest_field)
                return true;
    }
    return false;
}

void check_consistent(scribbet::text_buffer& result)
{
    const char* text = result.get_text();
    if (text == nullptr || std::strlen(text) != result.length())
        std::abort();
    if (result.length() > 0 && result.storage().size < result.length() + 1)
        std::abort();
}

// The arguments of the model pass. Texts hold "%" so that an argument read as a format shows.
struct model_arg {
    bool is_text;
    std::uint32_t bits;
    const char* text;
};
const model_arg model_pool[] = {
    {false, 42, nullptr},
    {true, 0, "abc"},
    {false, 0, nullptr},
    {false, 0xFFFFFF01u, nullptr},
    {true, 0, ""},
    {false, 0x80000000u, nullptr},
    {false, 65, nullptr},
    {true, 0, "%s%i caf\xC3\xA9"},
    {false, 0xFFFFFF00u, nullptr},
    {false, 0x7FFFFF7Fu, nullptr},
    {false, 0xFFFFFF7Fu, nullptr},
    {true, 0, "0123456789abcdef"},
};
constexpr std::size_t model_pool_size = sizeof model_pool / sizeof model_pool[0];

std::string decimal(std::int64_t v)
{
    char out[32];
    std::snprintf(out, sizeof out, "%lld", static_cast<long long>(v));
    return out;
}

std::string hexadecimal(std::uint32_t v, bool upper)
{
    char out[16];
    std::snprintf(out, sizeof out, upper ? "%X" : "%x", v);
    return out;
}

// The formatter's rules, written out plainly: literal bytes copied, "%%" one "%", then "+", a "0"
// fill, a width and one conversion byte; anything else drops the conversion and is read again.
std::string model(const std::string& format)
{
    std::string out;
    std::size_t next_arg = 0;
    auto take = [&]() -> model_arg {
        if (next_arg < model_pool_size)
            return model_pool[next_arg++];
        return {false, 0, nullptr};
    };
    std::size_t p = 0;
    while (p < format.size()) {
        if (format[p] != '%') {
            out += format[p++];
            continue;
        }
        if (p + 1 < format.size() && format[p + 1] == '%') {
            out += '%';
            p += 2;
            continue;
        }
        std::size_t q = p + 1;
        bool sign = q < format.size() && format[q] == '+';
        if (sign)
            ++q;
        char fill = q < format.size() && format[q] == '0' ? '0' : ' ';
        std::size_t width = 0;
        while (q < format.size() && format[q] >= '0' && format[q] <= '9')
            width = width * 10 + static_cast<std::size_t>(format[q++] - '0');
        char kind = q < format.size() ? format[q] : '\0';
        std::string field;
        bool plus = false;
        switch (kind) {
        case 's':
        case 'S': {
            model_arg a = take();
            field = a.is_text ? a.text : "";
            break;
        }
        case 'i':
        case 'I':
        case 'd':
        case 'D': {
            model_arg a = take();
            auto v = static_cast<std::int32_t>(a.is_text ? 0 : a.bits);
            field = decimal(v);
            plus = sign && v > 0;
            break;
        }
        case 'u':
        case 'U':
        case 'x':
        case 'X': {
            model_arg a = take();
            std::uint32_t v = a.is_text ? 0 : a.bits;
            field = kind == 'u' || kind == 'U' ? decimal(v) : hexadecimal(v, kind == 'X');
            plus = sign && static_cast<std::int32_t>(v) > 0;
            break;
        }
        case 'c':
        case 'C': {
            model_arg a = take();
            char c = static_cast<char>((a.is_text ? 0 : a.bits) & 0xFF);
            if (c != 0)
                out += c;
            p = q + 1;
            continue;
        }
        default:
            p = q; // the byte is read again as format text
            continue;
        }
        if (plus)
            out += '+';
        if (width > field.size())
            out.append(width - field.size(), fill);
        out += field;
        p = q + 1;
    }
    return out;
}

void format_with_model_pool(scribbet::text_buffer& result, const char* format)
{
    using scribbet::format_arg;
    auto arg = [](std::size_t i) {
        return model_pool[i].is_text ? format_arg(model_pool[i].text) : format_arg(model_pool[i].bits);
    };
    scribbet::format_message(
        result, format,
        {arg(0), arg(1), arg(2), arg(3), arg(4), arg(5), arg(6), arg(7), arg(8), arg(9), arg(10), arg(11)});
    static_assert(model_pool_size == 12, "one argument per pool entry");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The format in an exactly sized block, terminator included.
    char* format = static_cast<char*>(std::malloc(size + 1));
    std::memcpy(format, data, size);
    format[size] = 0;
    if (width_too_large(format)) {
        std::free(format);
        return 0;
    }

    {
        scribbet::text_buffer result;
        scribbet::format_message(result, format,
                                 {INT_MIN, -1, "caf\xC3\xA9", 0, INT_MAX, "", 0xFFFFFFFFu, "%s", 7, "\xFF\xFE"});
        check_consistent(result);
        // A second use of the same target starts afresh.
        scribbet::format_message(result, format, {});
        check_consistent(result);
    }

    for (std::size_t i = 0; i < size; ++i)
        format[i] = static_cast<char>(format[i] & 0x7F);
    if (width_too_large(format)) {
        std::free(format);
        return 0;
    }
    std::string ascii(format); // up to the first zero, as the formatter reads it
    scribbet::text_buffer result;
    format_with_model_pool(result, format);
    check_consistent(result);
    std::string got(result.get_text(), result.length());
    std::string want = model(ascii);
    if (got != want)
        fail("format_message differs from the model", ascii, got, want);
    std::free(format);
    return 0;
}

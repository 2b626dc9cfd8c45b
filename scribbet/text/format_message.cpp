#include "text/format_message.h"

#include "platform.h"
#include "text/conversions.h"

namespace scribbet {

namespace {

// One conversion's settings, read after the "%".
struct conversion_format {
    bool sign = false;
    char fill = ' ';
    std::uint32_t width = 0;
};

class argument_reader {
public:
    // The list outlives the reader: both live for one call of format_message.
    argument_reader(const format_arg* first, const format_arg* last) : next_(first), end_(last) {}
    // A conversion the caller gave no argument for reads 0 / "" instead of running off the list.
    format_arg take() { return next_ != end_ ? *next_++ : format_arg(std::uint32_t{0}); }

private:
    const format_arg* next_;
    const format_arg* end_;
};

void append_fill(text_buffer& target, char fill, std::uint32_t count)
{
    char run[32];
    for (char& c : run)
        c = fill;
    while (count > 0) {
        std::uint32_t step = count < sizeof run ? count : static_cast<std::uint32_t>(sizeof run);
        target.append(run, step);
        count -= step;
    }
}

// "+" when due, then the fill up to the width, then the text: the fill sits between a "+" and the
// digits and before a "-", as the callers' formats expect.
void append_field(text_buffer& target, const conversion_format& conversion, bool plus, const char* text)
{
    if (plus)
        target.append("+", 1);
    std::uint32_t length = bounded_length(text, no_limit);
    if (conversion.width > length)
        append_fill(target, conversion.fill, conversion.width - length);
    target.append(text, no_limit);
}

void upper_case_letters(char* text)
{
    for (; *text != 0; ++text)
        if (*text >= 'a' && *text <= 'z')
            *text = static_cast<char>(*text - ('a' - 'A'));
}

// Performs the conversion selected by `kind`; false for a byte that is not a conversion.
bool convert(text_buffer& target, char kind, const conversion_format& conversion, argument_reader& args)
{
    char number[platform::number_text_room];
    switch (kind) {
    case 's':
    case 'S': {
        const char* text = args.take().text;
        append_field(target, conversion, false, text != nullptr ? text : "");
        return true;
    }
    case 'i':
    case 'I':
    case 'd':
    case 'D': {
        auto value = static_cast<std::int32_t>(args.take().bits);
        platform::int_to_text(value, number, 10);
        append_field(target, conversion, conversion.sign && value > 0, number);
        return true;
    }
    case 'u':
    case 'U':
    case 'x':
    case 'X': {
        std::uint32_t value = args.take().bits;
        bool hex = kind == 'x' || kind == 'X';
        platform::uint_to_text(value, number, hex ? 16 : 10);
        if (kind == 'X')
            upper_case_letters(number);
        append_field(target, conversion, conversion.sign && static_cast<std::int32_t>(value) > 0, number);
        return true;
    }
    case 'c':
    case 'C':
        append_code_point(target, args.take().bits & 0xFF);
        return true;
    default:
        return false;
    }
}

} // namespace

text_buffer& format_message(text_buffer& target, const char* format, std::initializer_list<format_arg> args)
{
    // The result grows one character at a time, so it is rebuilt with power-of-two growth.
    target.start_over(growth_mode::pow2_fit);
    if (format == nullptr)
        return target;

    argument_reader reader(args.begin(), args.end());
    const char* p = format;
    while (*p != 0) {
        if (*p != '%') {
            // Copied as a byte, not as a code point, so a UTF-8 format keeps its multi-byte characters.
            target.append(p, 1);
            ++p;
            continue;
        }
        if (p[1] == '%') {
            target.append("%", 1);
            p += 2;
            continue;
        }
        const char* q = p + 1;
        conversion_format conversion;
        if (*q == '+') {
            conversion.sign = true;
            ++q;
        }
        if (*q == '0')
            conversion.fill = '0';
        for (; *q >= '0' && *q <= '9'; ++q) {
            std::uint32_t digit = static_cast<std::uint32_t>(*q - '0');
            conversion.width =
                conversion.width > (0xFFFFFFFFu - digit) / 10 ? 0xFFFFFFFFu : conversion.width * 10 + digit;
        }
        // An unknown byte (the terminating zero too) drops the conversion and is read again as text.
        p = convert(target, *q, conversion, reader) ? q + 1 : q;
    }
    return target;
}

void append_code_point(tessaphon::text_buffer& out, std::uint32_t code_point)
{
    char bytes[6];
    std::uint32_t count = utf8_encode(code_point, bytes);
    if (count > 0)
        out.append(bytes, count);
}

void append_integer(tessaphon::text_buffer& out, std::int64_t value, int radix)
{
    // The runtime rejects other radixes through its invalid-parameter handler.
    if (radix < 2 || radix > 36)
        return;
    char number[platform::number_text_room];
    platform::int64_to_text(value, number, radix);
    out.append(number, no_limit);
}

} // namespace scribbet

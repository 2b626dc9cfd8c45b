#include "engine/new_file_names.h"

#include "platform.h"

namespace scribbet {

namespace {

// The part of a new file's name after the output file's.
const char new_file_infix[] = ".~scribbet-";
const char new_file_suffix[] = ".tmp";
constexpr int copy_digits = 8;

// Numbers the new files of this copy, so that no two calls ever pick the same name.
std::uint32_t replacement_serial = 0;
// Drawn at the first new file of this copy.
bool copy_drawn = false;
std::uint32_t copy_bits = 0;

bool is_hex_digit(char16_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// A number as the names carry it: exactly `width` digits, or (width 0) one to eight without a
// leading zero, so that no value has two spellings and 0 has none.
bool hex_number(const char16_t*& p, int width, std::uint32_t& value)
{
    const int most = width != 0 ? width : 8;
    if (width == 0 && *p == '0')
        return false;
    value = 0;
    int digits = 0;
    for (; digits < most && is_hex_digit(*p); ++p, ++digits)
        value = value * 16 + static_cast<std::uint32_t>(*p <= '9' ? *p - '0' : *p - 'a' + 10);
    return digits != 0 && (width == 0 || digits == width) && !is_hex_digit(*p);
}

bool starts_with(const char16_t*& p, const char* ascii)
{
    for (; *ascii != 0; ++p, ++ascii)
        if (*p != static_cast<char16_t>(*ascii))
            return false;
    return true;
}

void append_hex(text_buffer& out, std::uint32_t value, int width)
{
    char digits[platform::number_text_room];
    const char* text = platform::uint_to_text(value, digits, 16);
    for (int pad = width - static_cast<int>(bounded_length(text, no_limit)); pad > 0; --pad)
        out.append("0", 1);
    out.append(text, no_limit);
}

} // namespace

new_file_maker this_maker()
{
    if (!copy_drawn) {
        copy_bits = platform::random_bits();
        copy_drawn = true;
    }
    return {platform::process_id(), copy_bits};
}

void make_new_file_name(const char* path, text_buffer& out)
{
    const new_file_maker maker = this_maker();
    out.set(path, no_limit);
    out.append(new_file_infix, no_limit);
    append_hex(out, maker.process, 0);
    out.append("-", no_limit);
    append_hex(out, maker.copy, copy_digits);
    out.append("-", no_limit);
    // 0 is never a serial, even after four thousand million names.
    if (++replacement_serial == 0)
        ++replacement_serial;
    append_hex(out, replacement_serial, 0);
    out.append(new_file_suffix, no_limit);
}

void new_file_pattern(const char* path, text_buffer& out)
{
    out.set(path, no_limit);
    out.append(new_file_infix, no_limit);
    out.append("*", no_limit);
    out.append(new_file_suffix, no_limit);
}

bool is_new_file_name(const char16_t* base, std::uint32_t base_units, const char16_t* name, new_file_maker& maker)
{
    for (std::uint32_t i = 0; i < base_units; ++i)
        if (name[i] != base[i])
            return false;
    const char16_t* p = name + base_units;
    std::uint32_t serial = 0;
    return starts_with(p, new_file_infix) && hex_number(p, 0, maker.process) && starts_with(p, "-") &&
           hex_number(p, copy_digits, maker.copy) && starts_with(p, "-") && hex_number(p, 0, serial) &&
           starts_with(p, new_file_suffix) && *p == 0;
}

} // namespace scribbet

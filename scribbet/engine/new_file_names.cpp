#include "engine/new_file_names.h"

#include "platform.h"

namespace scribbet {

namespace {

// The part of a new file's name after the output file's.
const char new_file_infix[] = ".~scribbet-";
const char new_file_suffix[] = ".tmp";

// Numbers the new files of this process, so that no two calls ever pick the same name.
std::uint32_t replacement_serial = 0;

bool hex_digits(const char16_t*& p, std::uint32_t& value)
{
    const char16_t* start = p;
    value = 0;
    for (; (*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'f'); ++p) {
        if (p - start >= 8)
            return false;
        value = value * 16 + static_cast<std::uint32_t>(*p <= '9' ? *p - '0' : *p - 'a' + 10);
    }
    return p != start;
}

bool starts_with(const char16_t*& p, const char* ascii)
{
    for (; *ascii != 0; ++p, ++ascii)
        if (*p != static_cast<char16_t>(*ascii))
            return false;
    return true;
}

} // namespace

void make_new_file_name(const char* path, text_buffer& out)
{
    char digits[66];
    out.set(path, no_limit);
    out.append(new_file_infix, no_limit);
    out.append(platform::uint_to_text(platform::process_id(), digits, 16), no_limit);
    out.append("-", no_limit);
    out.append(platform::uint_to_text(++replacement_serial, digits, 16), no_limit);
    out.append(new_file_suffix, no_limit);
}

void new_file_pattern(const char* path, text_buffer& out)
{
    out.set(path, no_limit);
    out.append(new_file_infix, no_limit);
    out.append("*", no_limit);
    out.append(new_file_suffix, no_limit);
}

bool is_new_file_name(const char16_t* base, std::uint32_t base_units, const char16_t* name, std::uint32_t& id)
{
    for (std::uint32_t i = 0; i < base_units; ++i)
        if (name[i] != base[i])
            return false;
    const char16_t* p = name + base_units;
    std::uint32_t serial = 0;
    return starts_with(p, new_file_infix) && hex_digits(p, id) && starts_with(p, "-") && hex_digits(p, serial) &&
           starts_with(p, new_file_suffix) && *p == 0;
}

} // namespace scribbet

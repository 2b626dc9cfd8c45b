#include "engine/path_forms.h"

#include <cstring>

#include "text/text_buffer.h"

namespace scribbet {

namespace {

// Whether two UTF-16 texts are the same, unit for unit.
bool same_units(const char16_t* a, const char16_t* b)
{
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// The name in the ANSI code page, or false when the code page cannot hold it exactly: a character
// it lacks becomes the default character or a near form (a near form of a slash is a slash), and
// either would name another file than the one set.
bool ansi_form_of(const char* path, std::uint32_t length, mem_block& ansi_path)
{
    if (ansi_path.set_size(length + 1) == nullptr)
        return false;
    char* ansi = reinterpret_cast<char*>(ansi_path.data);
    bool out_of_memory = false;
    utf8_run_to_ansi(path, length, ansi, &out_of_memory);
    if (out_of_memory)
        return false;
    wide_copy wanted = wide_copy_of_utf8_run(path, length);
    wide_copy back = wide_copy_of_ansi(ansi, no_limit);
    return wanted.allocated() && back.allocated() && same_units(wanted.get(), back.get());
}

// The system's reserved device names. A file of one of these names is the device, in any folder,
// in any case and with any extension; the output file is never a device (a serial port holds the
// writer for as long as the system polls it).
const char* const device_names[] = {
    "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
    "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9",
};

bool same_letters_nocase(const char* a, const char* b, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - ('a' - 'A')) : a[i];
        if (x != b[i])
            return false;
    }
    return true;
}

bool names_a_device(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p != 0; ++p)
        if (*p == '\\' || *p == '/')
            name = p + 1;
    if (name == path && name[0] != 0 && name[1] == ':')
        name += 2;
    // The system looks at the name up to its extension (or a stream), without trailing blanks.
    std::size_t stem = 0;
    while (name[stem] != 0 && name[stem] != '.' && name[stem] != ':')
        ++stem;
    while (stem > 0 && name[stem - 1] == ' ')
        --stem;
    for (const char* device : device_names)
        if (std::strlen(device) == stem && same_letters_nocase(name, device, stem))
            return true;
    return false;
}

} // namespace

system_name::system_name(const char* path, bool unicode) : system_name(path, bounded_length(path, no_limit), unicode) {}

system_name::system_name(const char* path, std::uint32_t length, bool unicode) : unicode_(unicode)
{
    if (unicode_) {
        wide_.emplace(wide_copy_of_utf8_run(path, length));
        usable_ = wide_->allocated();
    } else {
        usable_ = ansi_form_of(path, length, ansi_);
    }
}

bool output_names::hold(const char* path, std::uint32_t length)
{
    if (held_ && path_.length() == length && std::memcmp(path_.get_text(), path, length) == 0)
        return !refused_;
    path_.set(path, length);
    wide_.reset();
    ansi_.reset();
    // A copy cut short by memory that ran out would be checked in place of the path itself.
    held_ = path_.length() == length;
    refused_ = !held_ || refused_path(path_.get_text());
    return !refused_;
}

const system_name& output_names::form(bool unicode)
{
    std::optional<system_name>& made = unicode ? wide_ : ansi_;
    if (!made || !made->usable())
        made.emplace(path_.get_text(), path_.length(), unicode);
    return *made;
}

// A name cut short by a bad sequence would open another file (a folder's name, or a prefix of a
// file's), so it is refused as a whole, as are the devices.
bool refused_path(const char* path)
{
    return !utf8_converts_whole(path) || names_a_device(path);
}

} // namespace scribbet

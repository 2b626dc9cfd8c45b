#pragma once
// What the stand-in's files share: names in the form the posix file system takes them. The system
// is given UTF-16 or ANSI names; the posix calls take UTF-8.
#include <cstdio>
#include <string>

namespace posix_stand_in {

std::string utf16_to_utf8(const char16_t* text);
// Names as the system lists them; a byte that is not UTF-8 stands for itself, as a unit of its own.
std::u16string utf8_to_utf16(const char* text);
// An ANSI name as the system would see it: each byte through the code page.
std::string name_of_ansi(const char* path);

// A stream of the runtime on `fd` (given over to it: closed with the stream, or at once when no
// stream can be made), opened in `mode`.
std::FILE* stream_on(int fd, const char* mode);
// The descriptor of a stream of stream_on, -1 for any other.
int descriptor_of(std::FILE* stream);

} // namespace posix_stand_in

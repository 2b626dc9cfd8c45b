#pragma once
// The host's own small files: a UTF-8 path opened the same way on every system, and texts escaped
// so that one stays on one line with its tabs kept apart from the separators around it.
#include <cstdint>
#include <cstdio>
#include <string>

namespace tessaphon_host {

// std::fopen with a UTF-8 path; on Windows through the wide call, so any name opens.
std::FILE* open_file(const std::string& path, const char* mode);

// What reading a whole file found.
struct whole_file {
    bool read = false;      // `bytes` holds the file
    bool missing = false;   // no file there
    bool too_large = false; // larger than the limit: nothing was read
    std::uint64_t size = 0; // its size in bytes, when known
    std::string error;      // why it was not read
};
// Reads the file at `path` (UTF-8) into `bytes`, unless it holds more than `limit` bytes: the size
// is looked at first, so a file of gigabytes costs nothing, and a file that grows while it is read
// is cut at the limit and refused the same way.
whole_file read_whole_file(const std::string& path, std::string& bytes, std::uint64_t limit);
// "12 KB", "300 MB", "2.5 GB": a size as a person reads it.
std::string size_text(std::uint64_t bytes);

// A name beside `file` for keeping what it held: "<file>.kept", else "<file>.kept-2" and on, the
// first that is free. With `same`, one that already holds those bytes is named again instead, so
// the same file kept at every start is kept once.
std::string kept_name_beside(const std::string& file, const std::string* same = nullptr);
// Writes `bytes` as a new file at `path`; false with the reason in `error`.
bool write_new_file(const std::string& path, const std::string& bytes, std::string& error);

// Backslash, tab, line feed and carriage return as \\, \t, \n and \r; `also` (when not zero) gets a
// backslash before it, for a character that would end the text where it stands.
std::string escaped(const std::string& text, char also = '\0');
// The way back: \t, \n and \r are the controls, a backslash before anything else is dropped, and a
// lone backslash at the end stays.
std::string unescaped(const std::string& text);

} // namespace tessaphon_host

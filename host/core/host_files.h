#pragma once
// The host's own small files: a UTF-8 path opened the same way on every system, and texts escaped
// so that one stays on one line with its tabs kept apart from the separators around it.
#include <cstdio>
#include <string>

namespace tessaphon_host {

// std::fopen with a UTF-8 path; on Windows through the wide call, so any name opens.
std::FILE* open_file(const std::string& path, const char* mode);

// Backslash, tab, line feed and carriage return as \\, \t, \n and \r; `also` (when not zero) gets a
// backslash before it, for a character that would end the text where it stands.
std::string escaped(const std::string& text, char also = '\0');
// The way back: \t, \n and \r are the controls, a backslash before anything else is dropped, and a
// lone backslash at the end stays.
std::string unescaped(const std::string& text);

} // namespace tessaphon_host

#pragma once
// The names of the one-step replace's new files, made and recognised here alone: the output
// file's own name, then ".~scribbet-", this process's id and a serial number (both in lower-case
// hexadecimal), then ".tmp". Beside the output file, so that putting one in place is a rename
// within one folder; named as no user would name a file, and unique to this process and call.
#include <cstdint>

#include "text/text_buffer.h"

namespace scribbet {

// The next new file's name for the output file `path` (UTF-8, as stored).
void make_new_file_name(const char* path, text_buffer& out);

// The pattern the system is asked to list the new files of `path` with: every name that starts
// and ends as theirs do. The listing is only a first cut; each name is checked whole.
void new_file_pattern(const char* path, text_buffer& out);

// Whether `name` (a name within a folder, zero-terminated) is exactly one this writer makes for
// the file whose own name is the `base_units` units at `base`; gives the process id in it.
bool is_new_file_name(const char16_t* base, std::uint32_t base_units, const char16_t* name, std::uint32_t& id);

} // namespace scribbet

#pragma once
// The names of the one-step replace's new files, made and recognised here alone: the output
// file's own name, then ".~scribbet-", this process's id, eight digits drawn once per loaded copy
// of the library, and a serial number, all in lower-case hexadecimal (the id and the serial
// without leading zeros), then ".tmp". Beside the output file, so that putting one in place is a
// rename within one folder; named as no user would name a file, and unique to this process, this
// copy and this call: two copies loaded into one host, or two Wine prefixes that hand out the
// same process ids, never make the same name.
#include <cstdint>

#include "text/text_buffer.h"

namespace scribbet {

// A new file last written longer ago than this is no writer's any more: none keeps one beyond its
// held bound (2 s) and the tries to remove it after, and the rest is room for clocks that
// disagree (a file share's, a coarse file time).
constexpr std::uint32_t stale_new_file_ms = 60000;

// The next new file's name for the output file `path` (UTF-8, as stored).
void make_new_file_name(const char* path, text_buffer& out);

// The pattern the system is asked to list the new files of `path` with: every name that starts
// and ends as theirs do. The listing is only a first cut; each name is checked whole.
void new_file_pattern(const char* path, text_buffer& out);

// Who made a new file: the process and the loaded copy of the library within it.
struct new_file_maker {
    std::uint32_t process;
    std::uint32_t copy;
};
// This process and this copy of the library.
new_file_maker this_maker();

// Whether `name` (a name within a folder, zero-terminated) is exactly one this writer makes for
// the file whose own name is the `base_units` units at `base`; gives who made it.
bool is_new_file_name(const char16_t* base, std::uint32_t base_units, const char16_t* name, new_file_maker& maker);

} // namespace scribbet

#pragma once
// The cover output: the playing track's cover image copied to a file of the user's choosing, for
// an overlay beside the text. The cover is found in the track's own folder by name and copied
// byte for byte, nothing decoded; while nothing plays, or the track's folder has no cover, the
// file holds a placeholder instead. The file is replaced in one step and waits for a reader that
// holds it, as the text files do, so a reader never finds it missing, empty or half written; and
// it is written only when what it should hold changed.
#include <cstdint>

#include "engine/file_writer.h"
#include "engine/held_writes.h"
#include "tessaphon/track_handle.h"
#include "text/mem_block.h"
#include "text/text_buffer.h"

namespace scribbet {

// A larger file is no cover: it is not copied, and the console says so once for that file.
constexpr std::uint64_t max_cover_bytes = 16u << 20;

// The placeholder when the user has chosen none: a PNG image of one transparent pixel.
extern const unsigned char builtin_placeholder[];
constexpr std::uint32_t builtin_placeholder_bytes = 73;

// What the cover file should hold for `track` (its cover, or the placeholder when its folder has
// none), or for nothing playing when it is null; written only when that changed since the last
// write. Nothing while the cover output is off.
void update_cover(tessaphon::track_handle* track);

// The same for whatever plays now: for the page, when the output is turned on. Nothing with the
// main switch off.
void refresh_cover();

// The local path a track's location names: the location itself, or the path of a file: URI
// (file:///D:/a%20b.flac, file://server/share/a.flac) with its escapes undone. False for a location
// of another scheme, and for one whose escapes do not make a text.
bool local_path_of_location(const char* location, text_buffer& out);

// Whether a name of the list may name a cover: a plain name within the track's folder, with no
// separator, drive or ".." in it.
bool cover_name_allowed(const char* name, std::uint32_t length);

// One file the cover file was or is to be written from: its path (UTF-8, empty for the built-in
// placeholder), its size and last write time when it was looked at, and the cover file it went to.
struct cover_source {
    bool known = false;
    text_buffer path;
    std::uint64_t size = 0;
    std::uint64_t written = 0;
    text_buffer target;
};

// What the cover output keeps between updates: what the cover file holds, what its last write
// carried (which lands later when a reader holds the file), the last file too large to copy (said
// once), and the room a source's bytes are read into.
struct cover_records {
    cover_source landed;
    cover_source in_flight;
    cover_source too_large;
    mem_block bytes{growth_mode::exact};
};

// The cover output's records, its writer and its held write, defined with the other static
// objects, and what is done with the held write's outcomes.
extern cover_records cover_known;
extern file_writer cover_writer;
extern held_write cover_held;
void take_cover_outcome(const write_outcome& outcome, text_buffer& bytes, const char* path);

// For tests, which each start as a process would: nothing is known to be in the cover file.
void forget_cover_record();

} // namespace scribbet

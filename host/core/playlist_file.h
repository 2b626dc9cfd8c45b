#pragma once
// The player's playlist outside a session: the demo tracks of a first start, entries made from
// file names (the host decodes no audio, so it makes the tags up from the name), and the playlist
// kept in the profile folder between runs.
#include <cstdint>
#include <string>
#include <vector>

#include "core/host_app.h"

namespace tessaphon_host {

// What a first start offers: tagged tracks, and one without tags to show what a script makes of
// missing fields. Each album lies in a folder of its own beside the program (the repository's
// examples/ folders, copied there by the build and the zip to try it in), two with a cover
// (cover.jpg, Folder.JPG) and one without, for the cover image output to find.
std::vector<track> demo_playlist();

// The length the host gives a file it is asked to play, since it does not decode it.
inline constexpr double simulated_length_seconds = 180;

// A playlist entry for a file, tags made from its name: "03 Artist - Title.mp3" in the folder
// "Album" gives tracknumber 03, artist, title and album; a name without " - " is the title alone.
track track_from_file(const std::string& path);

// The name of the playlist file in a profile folder.
inline constexpr const char* playlist_file_name = "tessaphon.playlist";

// A playlist file larger than this is not read: no playlist a person keeps comes near it, and
// reading it whole would take the player's memory.
inline constexpr std::uint64_t max_playlist_bytes = 64ull << 20;

// What a reading of the playlist file found.
struct playlist_reading {
    std::vector<track> tracks;
    // No file there (none kept yet).
    bool missing = false;
    // Not read at all (cannot be opened, or larger than max_playlist_bytes); `error` says why.
    bool refused = false;
    std::string error;
    // Lines (from 1) that hold no entry and were passed over.
    std::vector<int> skipped;
    // Written as UTF-16 (with its mark, or by the zero bytes of ASCII text), read as such.
    bool utf16 = false;
    // Every line read as an entry, in the playlist's own form.
    bool whole() const { return !missing && !refused && skipped.empty() && !utf16; }
};

// One line per track, UTF-8: path, length in seconds, then name=value tags, separated by tabs
// (tab, line end and backslash written as \t, \n, \r, \\; "=" in a tag's name as \=). A UTF-8
// mark at the start is no part of the first path. A line that is not an entry (no length, a tag
// without "=", control characters) is passed over and named in `skipped`; the others are read.
playlist_reading read_playlist(const std::string& file);
// The same over the bytes of a playlist file.
playlist_reading parse_playlist(std::string text);
bool write_playlist(const std::string& file, const std::vector<track>& tracks, std::string& error);

} // namespace tessaphon_host

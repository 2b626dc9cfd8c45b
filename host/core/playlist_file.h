#pragma once
// The player's playlist outside a session: the demo tracks of a first start, entries made from
// file names (the host decodes no audio, so it makes the tags up from the name), and the playlist
// kept in the profile folder between runs.
#include <string>
#include <vector>

#include "core/host_app.h"

namespace tessaphon_host {

// What a first start offers: tagged tracks, and one without tags to show what a script makes of
// missing fields.
std::vector<track> demo_playlist();

// The length the host gives a file it is asked to play, since it does not decode it.
inline constexpr double simulated_length_seconds = 180;

// A playlist entry for a file, tags made from its name: "03 Artist - Title.mp3" in the folder
// "Album" gives tracknumber 03, artist, title and album; a name without " - " is the title alone.
track track_from_file(const std::string& path);

// The name of the playlist file in a profile folder.
inline constexpr const char* playlist_file_name = "tessaphon.playlist";

// One line per track, UTF-8: path, length in seconds, then name=value tags, separated by tabs
// (tab, line end and backslash written as \t, \n, \r, \\; "=" in a tag's name as \=). False with
// the reason in `error` and `out` left alone; `missing` tells a file not there (none kept yet)
// from one that cannot be read or is damaged.
bool read_playlist(const std::string& file, std::vector<track>& out, std::string& error, bool* missing = nullptr);
bool write_playlist(const std::string& file, const std::vector<track>& tracks, std::string& error);

} // namespace tessaphon_host

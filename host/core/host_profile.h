#pragma once
// The profile: the folder in which the player keeps what it holds between runs, one settings file
// per component ("<module>.settings") and the playlist. Without a folder nothing is read or
// written. What the player found there and could not read is never written over unasked: a
// settings file too large to read is moved aside before new settings take its place, and a
// playlist that did not read whole is kept as a copy beside it and written over only once the
// person has changed the playlist.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/host_types.h"

namespace tessaphon_host {

// A settings file larger than this is not read: a component's block holds a few texts a person
// typed, nowhere near it.
inline constexpr std::uint64_t max_settings_bytes = 16ull << 20;

class host_profile {
public:
    explicit host_profile(std::string folder) : folder_(std::move(folder)) {}

    // "" when none is kept.
    const std::string& folder() const { return folder_; }
    bool kept() const { return !folder_.empty(); }
    // The file of that name in the folder, with the system's separator.
    std::string file(const std::string& name) const;

    // The stored block of the module `stem` from its settings file. `stored` is left alone when
    // there is no profile, no file yet (the component keeps its defaults), or a file that cannot
    // be read; then `note` says why for the console (it stays empty when there is nothing to say).
    void read_settings(const std::string& stem, std::vector<std::uint8_t>& stored, std::string& note);
    // Writes it beside the settings file first, then renames it over the old one (a file that was
    // too large to read is first moved aside). True when there is no profile; false, with the
    // reason on stderr, when it could not be written (the old one is then left whole).
    bool write_settings(const std::string& stem, const std::vector<std::uint8_t>& stored);

    // The playlist kept in the profile: true with what could be read of it in `tracks` (a file
    // of which no line could be read counts as none); false when there is none to read (no
    // profile, no file yet, or a file that could not be read at all). `notes` gets what the console
    // should say: the lines passed over, where the copy of the file is kept.
    bool read_playlist(std::vector<track>& tracks, std::vector<std::string>& notes);
    // Writes `tracks` as the kept playlist, unless the file there did not read whole and the
    // person has not `changed` the playlist since (then it is left as it is, and true). False with
    // the reason in `error` when it could not be written.
    bool write_playlist(const std::vector<track>& tracks, bool changed, std::string& error);

private:
    // Moves `file` to a free name beside it; false with the reason in `error`.
    bool move_aside(const std::string& file, std::string& error);

    std::string folder_;
    std::set<std::string> refused_settings_; // stems whose file was too large to read
    bool playlist_spoiled_ = false;          // the playlist file did not read whole
    bool playlist_copied_ = false;           // and a copy of it is kept beside it
};

// One player per profile: held while the program runs, by an open file in the profile folder that
// no other process may open (Windows) or lock (elsewhere). The system lets go of it when the
// process ends, however it ends, so a crash leaves nothing stuck.
class profile_lock {
public:
    profile_lock() = default;
    ~profile_lock();
    profile_lock(const profile_lock&) = delete;
    profile_lock& operator=(const profile_lock&) = delete;

    // False, with what to tell the person in `error`, when another player holds the profile (or
    // the lock file cannot be made).
    bool take(const std::string& folder, std::string& error);
    bool held() const;

private:
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

// The name of the lock file in a profile folder.
inline constexpr const char* lock_file_name = "tessaphon.lock";

} // namespace tessaphon_host

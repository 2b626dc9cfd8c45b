// The profile folder: the components' settings files, the playlist, and the lock that keeps it to
// one player.
#include "core/host_profile.h"

#include <cstdio>
#include <filesystem>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "core/host_files.h"
#include "core/host_paths.h"
#include "core/playlist_file.h"

#ifdef _WIN32
#include <windows.h>

#include "core/win32_text.h"
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace tessaphon_host {

namespace {

void make_folder(const std::string& dir)
{
    std::error_code ignored; // a failure shows when the file cannot be written
    std::filesystem::create_directories(std::filesystem::u8path(dir), ignored);
}

void remove_file(const std::string& path)
{
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::u8path(path), ignored);
}

// A crash or a full disk half-way leaves the previous file whole: write beside it, then rename.
bool write_file_atomically(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& error)
{
    std::string temp = path + ".tmp";
    std::FILE* f = open_file(temp, "wb");
    if (f == nullptr) {
        error = "cannot create " + temp;
        return false;
    }
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fflush(f) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (ok) {
#ifdef _WIN32
        ok = MoveFileExW(widen(temp).c_str(), widen(path).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
        ok = std::rename(temp.c_str(), path.c_str()) == 0;
#endif
        if (!ok)
            error = "cannot replace " + path;
    } else {
        error = "cannot write " + temp;
    }
    if (!ok)
        remove_file(temp);
    return ok;
}

// "3, 7 and 12", at most ten of them named.
std::string line_list(const std::vector<int>& lines)
{
    std::string out;
    const std::size_t named = std::min<std::size_t>(lines.size(), 10);
    for (std::size_t i = 0; i < named; ++i) {
        if (i > 0)
            out += i + 1 == named && named == lines.size() ? " and " : ", ";
        out += std::to_string(lines[i]);
    }
    if (named < lines.size())
        out += " and " + std::to_string(lines.size() - named) + " more";
    return out;
}

} // namespace

std::string host_profile::file(const std::string& name) const
{
    return folder_.empty() ? std::string() : path_in(folder_, name);
}

void host_profile::read_settings(const std::string& stem, std::vector<std::uint8_t>& stored, std::string& note)
{
    note.clear();
    if (folder_.empty() || stem.empty())
        return;
    std::string bytes;
    whole_file got = read_whole_file(file(stem + ".settings"), bytes, max_settings_bytes);
    if (got.read) {
        stored.assign(bytes.begin(), bytes.end());
        return;
    }
    if (got.missing)
        return; // no file yet: the component keeps its defaults
    note = "the settings of " + stem + " were not read: " + got.error + "; it starts with its defaults";
    if (got.too_large) {
        // Kept: moved aside, not written over, once there are settings to save.
        refused_settings_.insert(stem);
        note += ", and the file is moved aside when its settings are saved";
    }
}

bool host_profile::write_settings(const std::string& stem, const std::vector<std::uint8_t>& stored)
{
    if (folder_.empty() || stem.empty())
        return true;
    std::string path = file(stem + ".settings");
    make_folder(folder_);
    std::string why;
    if (refused_settings_.count(stem) != 0) {
        if (!move_aside(path, why)) {
            std::fprintf(stderr, "tessaphon: settings not saved: %s\n", why.c_str());
            return false;
        }
        refused_settings_.erase(stem);
    }
    if (!write_file_atomically(path, stored, why)) {
        std::fprintf(stderr, "tessaphon: settings not saved: %s\n", why.c_str());
        return false;
    }
    return true;
}

bool host_profile::move_aside(const std::string& path, std::string& error)
{
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::u8path(path), ec))
        return true;
    std::string aside = kept_name_beside(path);
    std::filesystem::rename(std::filesystem::u8path(path), std::filesystem::u8path(aside), ec);
    if (ec) {
        error = "cannot move " + path + " aside to " + aside + ": " + ec.message();
        return false;
    }
    return true;
}

bool host_profile::read_playlist(std::vector<track>& tracks, std::vector<std::string>& notes)
{
    playlist_spoiled_ = false;
    playlist_copied_ = false;
    if (folder_.empty())
        return false;
    const std::string path = file(playlist_file_name);
    std::string bytes;
    whole_file got = read_whole_file(path, bytes, max_playlist_bytes);
    if (got.missing)
        return false;
    if (!got.read) {
        playlist_spoiled_ = true;
        notes.push_back("the playlist was not read: " + got.error +
                        "; the demo tracks play instead, and the file is kept");
        return false;
    }
    playlist_reading reading = parse_playlist(bytes);
    if (reading.whole()) {
        tracks = std::move(reading.tracks);
        return true;
    }
    // What could not be read stays: a copy beside the file, made now, before anything can change.
    playlist_spoiled_ = true;
    std::string copy = kept_name_beside(path, &bytes);
    std::string why;
    std::error_code ec;
    playlist_copied_ = std::filesystem::exists(std::filesystem::u8path(copy), ec) || write_new_file(copy, bytes, why);
    std::string note = "the playlist " + path;
    if (reading.utf16)
        note += " is written in UTF-16, not UTF-8: it was read as UTF-16";
    if (!reading.skipped.empty())
        note += std::string(reading.utf16 ? "; " : ": ") +
                (reading.skipped.size() == 1 ? "line " + line_list(reading.skipped) +
                                                   " is not a playlist entry (path, tab, length in seconds) and was "
                                                   "passed over"
                                             : "lines " + line_list(reading.skipped) +
                                                   " are not playlist entries (path, tab, length in seconds) and were "
                                                   "passed over");
    note +=
        "; " + std::to_string(reading.tracks.size()) + (reading.tracks.size() == 1 ? " entry" : " entries") + " read";
    if (reading.tracks.empty())
        note += ", so the demo tracks play instead";
    note += playlist_copied_ ? "; the file as it was is kept as " + copy : "; no copy of it could be kept: " + why;
    note += ", and the playlist is written over only once it is changed";
    notes.push_back(note);
    if (reading.tracks.empty())
        return false;
    tracks = std::move(reading.tracks);
    return true;
}

bool host_profile::write_playlist(const std::vector<track>& tracks, bool changed, std::string& error)
{
    if (folder_.empty())
        return true;
    if (playlist_spoiled_ && !changed)
        return true; // what was there stays as it is
    const std::string path = file(playlist_file_name);
    // A file that was not read whole and of which no copy could be made goes aside first.
    if (playlist_spoiled_ && !playlist_copied_ && !move_aside(path, error))
        return false;
    if (!tessaphon_host::write_playlist(path, tracks, error))
        return false;
    playlist_spoiled_ = false;
    return true;
}

// --- the lock -----------------------------------------------------------------------------------

namespace {
std::string in_use(const std::string& folder)
{
    return "the profile " + folder +
           " is in use by another tessaphon: close that one first, or start this one with --profile DIR to keep "
           "its settings in another folder";
}
} // namespace

profile_lock::~profile_lock()
{
#ifdef _WIN32
    if (handle_ != nullptr)
        CloseHandle(handle_);
#else
    if (fd_ >= 0)
        close(fd_);
#endif
}

bool profile_lock::held() const
{
#ifdef _WIN32
    return handle_ != nullptr;
#else
    return fd_ >= 0;
#endif
}

bool profile_lock::take(const std::string& folder, std::string& error)
{
    if (held())
        return true;
    host_profile profile(folder);
    const std::string path = profile.file(lock_file_name);
#ifdef _WIN32
    // Opened with no sharing at all: another process cannot open it while this one runs. The
    // system closes it when the process ends and deletes it then.
    HANDLE h = CreateFileW(widen(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD why = GetLastError();
        // A lock file being deleted by the player that just ended is refused as denied.
        error = why == ERROR_SHARING_VIOLATION || why == ERROR_ACCESS_DENIED
                    ? in_use(folder)
                    : "cannot make " + path + " (error " + std::to_string(why) + ")";
        return false;
    }
    handle_ = h;
#else
    // The lock goes with the open file: the system lets go of it when the process ends.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot make " + path + ": " + std::strerror(errno);
        return false;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int why = errno;
        close(fd);
        error = why == EWOULDBLOCK ? in_use(folder) : "cannot lock " + path + ": " + std::strerror(why);
        return false;
    }
    fd_ = fd;
#endif
    return true;
}

} // namespace tessaphon_host

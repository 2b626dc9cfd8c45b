// The profile folder and the components' settings files in it.
#include "core/host_profile.h"

#include <cstdio>
#include <filesystem>

#include "core/host_files.h"

#ifdef _WIN32
#include <windows.h>

#include "core/win32_text.h"
#endif

namespace tessaphon_host {

namespace {

bool read_file(const std::string& path, std::vector<std::uint8_t>& out)
{
    std::FILE* f = open_file(path, "rb");
    if (f == nullptr)
        return false;
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    bool ok = std::ferror(f) == 0;
    std::fclose(f);
    if (ok)
        out.swap(bytes);
    return ok;
}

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

} // namespace

std::string host_profile::settings_file(const std::string& stem) const
{
    if (folder_.empty() || stem.empty())
        return {};
    std::string dir = folder_;
    if (dir.back() != '/' && dir.back() != '\\')
        dir += '/';
    return dir + stem + ".settings";
}

void host_profile::read_settings(const std::string& stem, std::vector<std::uint8_t>& stored) const
{
    std::string file = settings_file(stem);
    if (!file.empty())
        read_file(file, stored); // no file yet: the component keeps its defaults
}

bool host_profile::write_settings(const std::string& stem, const std::vector<std::uint8_t>& stored) const
{
    std::string file = settings_file(stem);
    if (file.empty())
        return true;
    make_folder(folder_);
    std::string why;
    if (!write_file_atomically(file, stored, why)) {
        std::fprintf(stderr, "tessaphon: settings not saved: %s\n", why.c_str());
        return false;
    }
    return true;
}

} // namespace tessaphon_host

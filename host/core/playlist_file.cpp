#include "core/playlist_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/host_files.h"

namespace tessaphon_host {

namespace {

std::vector<std::string> fields_of(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

} // namespace

std::vector<track> demo_playlist()
{
    return {
        {"C:\\Music\\Kestrel Bay\\Harbour Lights\\01 Low Tide.flac",
         215,
         {{"artist", "Kestrel Bay"}, {"title", "Low Tide"}, {"album", "Harbour Lights"}, {"tracknumber", "01"}},
         0},
        {"C:\\Music\\Kestrel Bay\\Harbour Lights\\02 Salt Roads.flac",
         242,
         {{"artist", "Kestrel Bay"}, {"title", "Salt Roads"}, {"album", "Harbour Lights"}, {"tracknumber", "02"}},
         0},
        {"C:\\Music\\The Quiet Hours\\Night Market\\05 Paper Lanterns.mp3",
         178,
         {{"artist", "The Quiet Hours"}, {"title", "Paper Lanterns"}, {"album", "Night Market"}, {"tracknumber", "05"}},
         0},
        {"C:\\Music\\unsorted\\voice memo.wav", 64, {}, 0},
    };
}

track track_from_file(const std::string& path)
{
    track t;
    t.path = path;
    t.length_seconds = simulated_length_seconds;
    std::size_t cut = path.find_last_of("/\\");
    std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    std::string folder;
    if (cut != std::string::npos && cut > 0) {
        std::size_t before = path.find_last_of("/\\", cut - 1);
        folder = path.substr(before == std::string::npos ? 0 : before + 1,
                             before == std::string::npos ? cut : cut - before - 1);
    }
    std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    // A leading track number: digits, then a blank, a dot or a dash.
    std::size_t digits = 0;
    while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9')
        ++digits;
    if (digits > 0 && digits < name.size() && (name[digits] == ' ' || name[digits] == '.' || name[digits] == '-')) {
        t.tags.emplace_back("tracknumber", name.substr(0, digits));
        std::size_t rest = name.find_first_not_of(" .-", digits);
        name = rest == std::string::npos ? std::string() : name.substr(rest);
    }
    std::size_t dash = name.find(" - ");
    if (dash != std::string::npos) {
        t.tags.emplace_back("artist", name.substr(0, dash));
        name = name.substr(dash + 3);
    }
    if (!name.empty())
        t.tags.emplace_back("title", name);
    if (!folder.empty() && folder.back() != ':')
        t.tags.emplace_back("album", folder);
    return t;
}

bool read_playlist(const std::string& file, std::vector<track>& out, std::string& error, bool* missing)
{
    errno = 0;
    std::FILE* f = open_file(file, "rb");
    if (missing != nullptr)
        *missing = f == nullptr && errno == ENOENT;
    if (f == nullptr) {
        error = "cannot read " + file + ": " + std::strerror(errno);
        return false;
    }
    std::string text;
    char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        text.append(chunk, got);
    bool ok = std::ferror(f) == 0;
    std::fclose(f);
    if (!ok) {
        error = "cannot read " + file;
        return false;
    }
    std::vector<track> tracks;
    std::size_t start = 0;
    int line_number = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? text.size() : end + 1;
        ++line_number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        std::vector<std::string> fields = fields_of(line);
        char* rest = nullptr;
        double length = fields.size() >= 2 ? std::strtod(fields[1].c_str(), &rest) : -1;
        if (fields.size() < 2 || fields[0].empty() || rest == fields[1].c_str() || *rest != 0 || !(length >= 0)) {
            error = file + ":" + std::to_string(line_number) + ": not a playlist entry (path, tab, length in seconds)";
            return false;
        }
        track t;
        t.path = unescaped(fields[0]);
        t.length_seconds = length;
        for (std::size_t i = 2; i < fields.size(); ++i) {
            std::size_t eq = 0;
            while (eq < fields[i].size() && fields[i][eq] != '=')
                eq += fields[i][eq] == '\\' ? 2 : 1;
            if (eq >= fields[i].size() || eq == 0) {
                error = file + ":" + std::to_string(line_number) + ": a tag is written name=value";
                return false;
            }
            t.tags.emplace_back(unescaped(fields[i].substr(0, eq)), unescaped(fields[i].substr(eq + 1)));
        }
        tracks.push_back(std::move(t));
    }
    out.swap(tracks);
    return true;
}

bool write_playlist(const std::string& file, const std::vector<track>& tracks, std::string& error)
{
    std::string text;
    for (const track& t : tracks) {
        char length[32];
        std::snprintf(length, sizeof length, "%.3f", t.length_seconds);
        text += escaped(t.path) + "\t" + length;
        // A tag's name also has its "=" escaped, so the first bare "=" ends it.
        for (const auto& tag : t.tags)
            text += "\t" + escaped(tag.first, '=') + "=" + escaped(tag.second);
        text += "\n";
    }
    // Beside the old file first, so a failure half-way leaves the old playlist whole.
    std::string temp = file + ".tmp";
    std::FILE* f = open_file(temp, "wb");
    if (f == nullptr) {
        error = "cannot write " + temp + ": " + std::strerror(errno);
        return false;
    }
    bool ok = text.empty() || std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = std::fclose(f) == 0 && ok;
    std::error_code ec;
    if (ok)
        std::filesystem::rename(std::filesystem::u8path(temp), std::filesystem::u8path(file), ec);
    if (!ok || ec) {
        error = "cannot write " + file + (ec ? ": " + ec.message() : std::string());
        std::filesystem::remove(std::filesystem::u8path(temp), ec);
        return false;
    }
    return true;
}

} // namespace tessaphon_host

#include "core/playlist_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/host_files.h"
#include "core/host_paths.h"
#include "titleformat/utf8.h"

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
    const std::string home = program_folder();
    const std::string harbour = path_in(home, "Kestrel Bay - Harbour Lights");
    const std::string market = path_in(home, "The Quiet Hours - Night Market");
    return {
        {path_in(harbour, "01 Low Tide.flac"),
         215,
         {{"artist", "Kestrel Bay"}, {"title", "Low Tide"}, {"album", "Harbour Lights"}, {"tracknumber", "01"}},
         0},
        {path_in(harbour, "02 Salt Roads.flac"),
         242,
         {{"artist", "Kestrel Bay"}, {"title", "Salt Roads"}, {"album", "Harbour Lights"}, {"tracknumber", "02"}},
         0},
        {path_in(market, "05 Paper Lanterns.mp3"),
         178,
         {{"artist", "The Quiet Hours"}, {"title", "Paper Lanterns"}, {"album", "Night Market"}, {"tracknumber", "05"}},
         0},
        {path_in(path_in(home, "unsorted"), "voice memo.wav"), 64, {}, 0},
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

namespace {

// The entry of one line, or false when the line holds none.
bool entry_of(const std::string& line, track& t)
{
    // Control characters have no place in a path or a tag: the line is junk.
    for (char c : line)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t')
            return false;
    std::vector<std::string> fields = fields_of(line);
    char* rest = nullptr;
    double length = fields.size() >= 2 ? std::strtod(fields[1].c_str(), &rest) : -1;
    if (fields.size() < 2 || fields[0].empty() || rest == fields[1].c_str() || *rest != 0 || !(length >= 0))
        return false;
    t.path = unescaped(fields[0]);
    t.length_seconds = length;
    for (std::size_t i = 2; i < fields.size(); ++i) {
        std::size_t eq = 0;
        while (eq < fields[i].size() && fields[i][eq] != '=')
            eq += fields[i][eq] == '\\' ? 2 : 1;
        if (eq >= fields[i].size() || eq == 0)
            return false;
        t.tags.emplace_back(unescaped(fields[i].substr(0, eq)), unescaped(fields[i].substr(eq + 1)));
    }
    return true;
}

// UTF-16 by its mark, or by the zero byte beside the first character of text that is ASCII.
bool is_utf16(const std::string& bytes, bool& big_endian)
{
    if (bytes.size() < 2)
        return false;
    unsigned char a = static_cast<unsigned char>(bytes[0]), b = static_cast<unsigned char>(bytes[1]);
    big_endian = (a == 0xFE && b == 0xFF) || (a == 0 && b != 0);
    return (a == 0xFF && b == 0xFE) || (a == 0xFE && b == 0xFF) || (a != 0 && b == 0) || (a == 0 && b != 0);
}

} // namespace

playlist_reading read_playlist(const std::string& file)
{
    playlist_reading out;
    std::string text;
    whole_file read = read_whole_file(file, text, max_playlist_bytes);
    if (!read.read) {
        out.missing = read.missing;
        out.refused = !read.missing;
        out.error = read.error;
        return out;
    }
    return parse_playlist(std::move(text));
}

playlist_reading parse_playlist(std::string text)
{
    playlist_reading out;
    bool big_endian = false;
    if (is_utf16(text, big_endian)) {
        out.utf16 = true;
        if (big_endian)
            for (std::size_t i = 0; i + 1 < text.size(); i += 2)
                std::swap(text[i], text[i + 1]);
        text = utf8_of_utf16le(text);
    }
    // A mark at the start says UTF-8; it is no part of the first path.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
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
        track t;
        if (entry_of(line, t))
            out.tracks.push_back(std::move(t));
        else
            out.skipped.push_back(line_number);
    }
    return out;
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

// The fields a script sees for a track: its tags, the player's generic fields, and the extra
// fields the component hands over with the script.
#include <cstdio>
#include <string_view>
#include <utility>
#include <vector>

#include "core/track_handles.h"
#include "titleformat/file_uri.h"
#include "titleformat/titleformat.h"

namespace tessaphon_host {

namespace {

// What %_tessaphon_version% shows: the version `tessaphon --version` prints after the program's name.
constexpr const char* host_version = TESSAPHON_VERSION " (test host)";

char lower_ascii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_name(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower_ascii(a[i]) != lower_ascii(b[i]))
            return false;
    return true;
}

// Entries "name=value\0" up to an empty entry. The value runs from the first "=" on.
std::vector<std::pair<std::string_view, std::string_view>> parse_extra_fields(const char* list)
{
    std::vector<std::pair<std::string_view, std::string_view>> out;
    if (list == nullptr)
        return out;
    for (const char* p = list; *p != 0;) {
        std::string_view entry(p);
        std::size_t eq = entry.find('=');
        if (eq != std::string_view::npos)
            out.emplace_back(entry.substr(0, eq), entry.substr(eq + 1));
        p += entry.size() + 1;
    }
    return out;
}

std::size_t last_separator(std::string_view path)
{
    std::size_t slash = path.find_last_of("/\\");
    return slash;
}

std::string file_name_ext(std::string_view path)
{
    std::size_t sep = last_separator(path);
    return std::string(sep == std::string_view::npos ? path : path.substr(sep + 1));
}

std::string file_name(std::string_view path)
{
    std::string name = file_name_ext(path);
    std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    return name;
}

std::string directory_name(std::string_view path)
{
    std::size_t sep = last_separator(path);
    if (sep == std::string_view::npos)
        return {};
    std::string_view dir = path.substr(0, sep);
    std::size_t up = last_separator(dir);
    return std::string(up == std::string_view::npos ? dir : dir.substr(up + 1));
}

// Truncated toward zero; negative and not-a-number lengths count as 0, absurd ones are capped.
long long whole_seconds(double seconds)
{
    if (!(seconds > 0))
        return 0;
    if (seconds > 9.0e15)
        return 9000000000000000LL;
    return static_cast<long long>(seconds);
}

class track_fields final : public titleformat::field_source {
public:
    track_fields(const track& t, const char* extra) : track_(t), extra_(parse_extra_fields(extra)) {}

    bool lookup(std::string_view name, std::string& value) const override
    {
        if (!name.empty() && name[0] == '_') {
            std::string_view bare = name.substr(1);
            for (const auto& [n, v] : extra_)
                if (same_name(n, bare)) {
                    value.assign(v);
                    return true;
                }
            return generic(bare, value);
        }
        for (const auto& [n, v] : track_.tags)
            if (same_name(n, name)) {
                value = v;
                return true;
            }
        return false;
    }

private:
    bool generic(std::string_view name, std::string& value) const
    {
        const std::string& path = track_.path;
        if (same_name(name, "path"))
            value = path;
        else if (same_name(name, "path_raw"))
            value = titleformat::file_uri(path);
        else if (same_name(name, "filename"))
            value = file_name(path);
        else if (same_name(name, "filename_ext"))
            value = file_name_ext(path);
        else if (same_name(name, "directoryname"))
            value = directory_name(path);
        else if (same_name(name, "subsong"))
            value = std::to_string(track_.subsong);
        else if (same_name(name, "tessaphon_version"))
            value = host_version;
        else if (same_name(name, "length"))
            value = length_text(track_.length_seconds);
        else if (same_name(name, "length_seconds"))
            value = std::to_string(whole_seconds(track_.length_seconds));
        else
            return false;
        return true;
    }

    const track& track_;
    std::vector<std::pair<std::string_view, std::string_view>> extra_;
};

} // namespace

std::string length_text(double seconds)
{
    long long s = whole_seconds(seconds);
    char text[64];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, (s / 60) % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
    return text;
}

std::string format_track(const track& t, const std::string& script, const char* extra_fields, bool* ok,
                         titleformat::script_error* error)
{
    track_fields fields(t, extra_fields);
    return titleformat::format(script, fields, ok, error);
}

} // namespace tessaphon_host

#include "engine/cover_output.h"

#include <cstring>

#include "engine/output_stream.h"
#include "engine/path_forms.h"
#include "engine/report_error.h"
#include "frame/host_lookup.h"
#include "platform.h"
#include "settings/component_settings.h"
#include "tessaphon/utf8api.h"
#include "text/conversions.h"

namespace scribbet {

// Signature, header (1x1, 8-bit RGBA), one stored deflate block holding the filter byte and one
// pixel of zeros, the end; every chunk with its CRC.
const unsigned char builtin_placeholder[builtin_placeholder_bytes] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00,
    0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x10, 0x49,
    0x44, 0x41, 0x54, 0x78, 0x01, 0x01, 0x05, 0x00, 0xFA, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x01,
    0x64, 0x78, 0x95, 0x38, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82,
};

namespace {

// The extensions a cover may have, in the order they are preferred for one name.
const char* const cover_extensions[] = {".jpg", ".jpeg", ".png"};
constexpr std::uint32_t extension_count = 3;

bool is_separator(char c)
{
    return c == '\\' || c == '/';
}

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool starts_nocase(const char* text, const char* start)
{
    for (; *start != 0; ++text, ++start) {
        char c = *text;
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + ('a' - 'A'));
        if (c != *start)
            return false;
    }
    return true;
}

// A scheme before "://" of two letters or more (one letter is a drive).
bool has_other_scheme(const char* location)
{
    std::uint32_t i = 0;
    while ((location[i] >= 'a' && location[i] <= 'z') || (location[i] >= 'A' && location[i] <= 'Z') ||
           (i > 0 && ((location[i] >= '0' && location[i] <= '9') || location[i] == '+' || location[i] == '-' ||
                      location[i] == '.')))
        ++i;
    return i > 1 && std::strncmp(location + i, "://", 3) == 0;
}

// The path of a file: URI, its escapes undone: "//" and a server for a share, an empty server (or
// localhost) for a path of this machine, "/D:" for a drive.
bool path_of_file_uri(const char* rest, text_buffer& out)
{
    out.set("", 0);
    if (std::strncmp(rest, "//", 2) == 0) {
        rest += 2;
        if (starts_nocase(rest, "localhost/"))
            rest += 9;
        if (*rest != '/')
            out.set("//", 2);
    }
    if (rest[0] == '/' && ((rest[1] >= 'a' && rest[1] <= 'z') || (rest[1] >= 'A' && rest[1] <= 'Z')) && rest[2] == ':')
        ++rest;
    for (; *rest != 0; ++rest) {
        char c = *rest;
        if (c == '%') {
            int high = hex_value(rest[1]);
            int low = high < 0 ? -1 : hex_value(rest[2]);
            if (low < 0)
                return false;
            c = static_cast<char>(high * 16 + low);
            if (c == 0)
                return false;
            rest += 2;
        }
        out.append(&c, 1);
    }
    return utf8_converts_whole(out.get_text());
}

} // namespace

bool local_path_of_location(const char* location, text_buffer& out)
{
    if (starts_nocase(location, "file:"))
        return path_of_file_uri(location + 5, out);
    if (has_other_scheme(location))
        return false;
    out.set(location, no_limit);
    return true;
}

bool cover_name_allowed(const char* name, std::uint32_t length)
{
    if (length == 0)
        return false;
    for (std::uint32_t i = 0; i < length; ++i) {
        if (is_separator(name[i]) || name[i] == ':' || static_cast<unsigned char>(name[i]) < 0x20)
            return false;
        if (name[i] == '.' && i + 1 < length && name[i + 1] == '.')
            return false;
    }
    return true;
}

namespace {

// The next name of the list from `at` (names separated by ';', blanks around them dropped) that may
// name a cover; false after the last.
bool next_cover_name(const char*& at, text_buffer& name)
{
    while (*at != 0) {
        const char* end = at;
        while (*end != 0 && *end != ';')
            ++end;
        const char* first = at;
        const char* last = end;
        at = *end == 0 ? end : end + 1;
        while (first < last && (*first == ' ' || *first == '\t'))
            ++first;
        while (last > first && (last[-1] == ' ' || last[-1] == '\t'))
            --last;
        const auto length = static_cast<std::uint32_t>(last - first);
        if (cover_name_allowed(first, length)) {
            name.set(first, length);
            return true;
        }
    }
    return false;
}

// A folder entry's name in UTF-8; false for one with a lone surrogate, which no UTF-8 path names.
bool utf8_of_wide(const char16_t* units, text_buffer& out)
{
    out.set("", 0);
    char sequence[8];
    for (; *units != 0; ++units) {
        std::uint32_t c = *units;
        if (c >= 0xD800 && c <= 0xDBFF && units[1] >= 0xDC00 && units[1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[1] - 0xDC00);
            ++units;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            return false;
        }
        out.append(sequence, utf8_encode(c, sequence));
    }
    return true;
}

struct cover_search {
    const char* names;
    std::uint32_t best_rank;
    text_buffer best; // the entry's name as the folder has it
    text_buffer entry;
    text_buffer stem;
    text_buffer name;
};

// Ranks an entry of the track's folder: the earlier its name in the list, then its extension in
// cover_extensions, the better; case counts for nothing.
bool rank_entry(const char16_t* units, void* context)
{
    auto& search = *static_cast<cover_search*>(context);
    if (!utf8_of_wide(units, search.entry))
        return true;
    const char* whole = search.entry.get_text();
    const char* dot = std::strrchr(whole, '.');
    if (dot == nullptr || dot == whole)
        return true;
    std::uint32_t extension = 0;
    while (extension < extension_count && utf8_compare_nocase(dot, cover_extensions[extension]) != 0)
        ++extension;
    if (extension == extension_count)
        return true;
    search.stem.set(whole, static_cast<std::uint32_t>(dot - whole));
    const char* at = search.names;
    for (std::uint32_t index = 0; next_cover_name(at, search.name); ++index) {
        const std::uint32_t rank = index * extension_count + extension;
        if (rank >= search.best_rank)
            return true;
        if (utf8_compare_nocase(search.stem.get_text(), search.name.get_text()) == 0) {
            search.best_rank = rank;
            search.best.copy_from(search.entry);
            return true;
        }
    }
    return true;
}

// The cover in the folder of the local path `track_path`, its path into `out`; false for none.
bool find_cover(const char* track_path, text_buffer& out)
{
    const std::uint32_t length = bounded_length(track_path, no_limit);
    std::uint32_t folder = length;
    while (folder > 0 && !is_separator(track_path[folder - 1]))
        --folder;
    if (folder == 0)
        return false;
    text_buffer pattern;
    pattern.set(track_path, folder);
    pattern.append("*", 1);
    wide_copy wide = wide_copy_of_utf8(pattern.get_text(), no_limit);
    if (!wide.allocated())
        return false;
    cover_search search{settings::cover_names.get(), ~0u, {}, {}, {}, {}};
    platform::for_each_name(platform::path_name::of_wide(wide.get()), rank_entry, &search);
    if (search.best.length() == 0)
        return false;
    out.set(track_path, folder);
    out.append(search.best.get_text(), no_limit);
    return true;
}

bool same_text(text_buffer& a, const char* b)
{
    return std::strcmp(a.get_text(), b) == 0;
}

bool same_source(cover_source& known, const char* path, const platform::file_facts& facts, const char* target)
{
    return known.known && same_text(known.path, path) && known.size == facts.size && known.written == facts.written &&
           same_text(known.target, target);
}

void record(cover_source& into, const char* path, const platform::file_facts& facts, const char* target)
{
    into.known = true;
    into.path.set(path, no_limit);
    into.size = facts.size;
    into.written = facts.written;
    into.target.set(target, no_limit);
}

void record(cover_source& into, cover_source& from)
{
    into.known = from.known;
    into.path.copy_from(from.path);
    into.size = from.size;
    into.written = from.written;
    into.target.copy_from(from.target);
}

// Whether the cover file holds, or is about to hold, what `path` had when it was looked at. A
// write that waits for a reader and carries something else is dropped when the file already
// holds this.
bool already_there(const char* path, const platform::file_facts& facts, const char* target)
{
    cover_records& known = cover_known;
    if (!cover_held.waits())
        return same_source(known.landed, path, facts, target);
    if (same_source(known.in_flight, path, facts, target))
        return true;
    if (!same_source(known.landed, path, facts, target))
        return false;
    cover_held.withdraw();
    return true;
}

// The cover file gets `count` bytes from `path`, described by `facts`.
void write_cover(const char* path, const platform::file_facts& facts, const void* bytes, std::uint32_t count)
{
    write_request request{};
    request.path = settings::cover_file.get();
    request.path_length = bounded_length(request.path, no_limit);
    request.text = static_cast<const char*>(bytes);
    request.text_length = count;
    request.file_format = encodings::bytes_as_given;
    request.app_sep = "";
    request.replace_in_one_step = true;
    if (!cover_held.supersede(request))
        return;
    record(cover_known.in_flight, path, facts, request.path);
    write_outcome outcome = cover_writer.write(request);
    cover_held.take(request, outcome);
    text_buffer unused;
    take_cover_outcome(outcome, unused, request.path);
}

enum class source_state { copied, there_already, unusable };

// Copies the file at `path` (UTF-8) to the cover file unless it holds it already; unusable for a
// file that is missing, no plain file, empty, too large or cannot be read.
source_state copy_source(const char* path)
{
    if (refused_path(path))
        return source_state::unusable;
    system_name name(path, IsUnicode() != 0);
    platform::file_facts facts{};
    if (!name.usable() || !platform::facts_of_file(name.given(), facts) || !facts.plain || facts.size == 0)
        return source_state::unusable;
    const char* target = settings::cover_file.get();
    if (facts.size > max_cover_bytes) {
        if (!same_source(cover_known.too_large, path, facts, target)) {
            record(cover_known.too_large, path, facts, target);
            report_note(note_code::cover_too_large, path);
        }
        return source_state::unusable;
    }
    if (already_there(path, facts, target))
        return source_state::there_already;
    std::FILE* file = platform::open_plain_to_read(name.given());
    if (file == nullptr)
        return source_state::unusable;
    // Read to its end, one byte past the bound to see a file that grew since it was looked at.
    mem_block& bytes = cover_known.bytes;
    const auto room = static_cast<std::uint32_t>(max_cover_bytes + 1);
    std::uint32_t count = 0;
    const std::int64_t length = platform::file_length(file);
    if (length > 0 && bytes.set_size(static_cast<std::uint32_t>(length < room ? length : room)) != nullptr) {
        for (std::size_t got;
             count < bytes.size && (got = platform::file_read(bytes.data + count, bytes.size - count, file)) > 0;)
            count += static_cast<std::uint32_t>(got);
    }
    platform::file_close(file);
    source_state state = source_state::unusable;
    if (count > 0 && count <= max_cover_bytes) {
        write_cover(path, facts, bytes.data, count);
        state = source_state::copied;
    }
    bytes.release();
    return state;
}

void write_placeholder()
{
    const char* chosen = settings::cover_placeholder.get();
    if (*chosen != 0 && copy_source(chosen) != source_state::unusable)
        return;
    // The built-in image is known by its size alone, with no path and no time.
    platform::file_facts facts{true, builtin_placeholder_bytes, 0};
    if (!already_there("", facts, settings::cover_file.get()))
        write_cover("", facts, builtin_placeholder, builtin_placeholder_bytes);
}

} // namespace

void update_cover(tessaphon::track_handle* track)
{
    if (!settings::cover_on)
        return;
    if (track != nullptr) {
        text_buffer location;
        text_buffer path;
        text_buffer cover;
        if (track->format_title(&location, "%_path%", "") != 0 && local_path_of_location(location.get_text(), path) &&
            find_cover(path.get_text(), cover) && copy_source(cover.get_text()) != source_state::unusable)
            return;
    }
    write_placeholder();
}

void refresh_cover()
{
    if (!settings::plugin_on)
        return;
    tessaphon::playback_service* service = playback();
    tessaphon::track_handle* track = service != nullptr && service->is_playing() ? service->now_playing() : nullptr;
    update_cover(track);
    if (track != nullptr)
        track->release();
}

void take_cover_outcome(const write_outcome& outcome, text_buffer&, const char* path)
{
    if (outcome.result == write_result::failed)
        report_error(error_code::open_failed, path);
    else if (outcome.result == write_result::written)
        record(cover_known.landed, cover_known.in_flight);
}

void forget_cover_record()
{
    cover_known.landed.known = false;
    cover_known.in_flight.known = false;
    cover_known.too_large.known = false;
    cover_known.bytes.release();
}

} // namespace scribbet

#include "engine/replace_in_one_step.h"

#include "engine/new_file_names.h"
#include "engine/output_stream.h"
#include "platform.h"
#include "tessaphon/utf8api.h"
#include "text/text_buffer.h"

namespace scribbet {

namespace {

// A reader that has the file open blocks the replace where the system cannot replace an open file
// (before Windows 10, and under Wine, any open handle does; on Windows 10 one that does not share
// deletion). A widget that reads in a loop leaves the file closed for short gaps between its
// reads, so the writer tries again a few times at once, giving up its time slice in between;
// after that the new file waits beside the old one for the caller to try again later, without
// holding the host's thread.
constexpr int held_retries = 3;
// A new file that another program (a virus scanner, an indexer) holds cannot be removed until it
// lets go; a few quick tries, then the caller tries again later.
constexpr int remove_tries = 3;
// Between the tries of a patient removal: the other program gets the time to let go.
constexpr std::uint32_t patient_remove_gap_ms = 5;

bool remove_and_check(const system_name& name)
{
    for (int attempt = 0; attempt < remove_tries; ++attempt) {
        if (attempt > 0)
            platform::sleep_ms(0);
        platform::remove_file(name.given());
        // A delete can succeed and leave the name while another program holds the file.
        if (!platform::name_exists(name.given()))
            return true;
    }
    return false;
}

struct orphan_search {
    const char16_t* base; // the output file's name, without its folder
    std::uint32_t base_units;
    const char16_t* folder; // the path up to and with its last separator
    std::uint32_t folder_units;
    new_file_maker self;
    const char16_t* folder_final; // the folder as the system resolves it, links and all
    std::uint32_t folder_final_units;
};

// The path the system resolves an open entry to, into `room`; false when it cannot say.
bool final_path_of(platform::entry_handle entry, mem_block& room, std::uint32_t& units)
{
    std::uint32_t size = 260;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (room.set_size(size * sizeof(char16_t)) == nullptr)
            return false;
        units = platform::final_path_of_entry(entry, reinterpret_cast<char16_t*>(room.data), size);
        if (units == 0)
            return false;
        if (units < size)
            return true;
        size = units + 1;
    }
    return false;
}

bool is_separator(char16_t c)
{
    return c == '\\' || c == '/';
}

// Whether the open entry is the folder's own entry `name`: a link to a file elsewhere (which
// Wine follows in silence) resolves to its target's path instead.
bool reached_directly(platform::entry_handle entry, const orphan_search& search, const char16_t* name)
{
    mem_block room(growth_mode::exact);
    std::uint32_t units = 0;
    if (!final_path_of(entry, room, units) || units < search.folder_final_units)
        return false;
    const auto* path = reinterpret_cast<const char16_t*>(room.data);
    for (std::uint32_t i = 0; i < search.folder_final_units; ++i)
        if (path[i] != search.folder_final[i])
            return false;
    std::uint32_t at = search.folder_final_units;
    if (at == 0 || !is_separator(search.folder_final[at - 1])) {
        if (at == units || !is_separator(path[at]))
            return false;
        ++at;
    }
    for (; at < units && *name != 0; ++at, ++name)
        if (path[at] != *name)
            return false;
    return at == units && *name == 0;
}

// Removes the entry only when it is a plain file of one name, reached by no link, that no writer
// has touched for longer than any keeps a new file: all checked on the handle it is removed
// through, so that nothing put in its name meanwhile goes instead.
void remove_if_stale(const char16_t* path, const orphan_search& search, const char16_t* name)
{
    platform::entry_handle entry = platform::open_entry(platform::path_name::of_wide(path), true);
    if (entry == nullptr)
        return;
    platform::entry_facts facts{};
    if (platform::facts_of_entry(entry, facts) && facts.plain && facts.links == 1 &&
        facts.age_ms >= stale_new_file_ms && reached_directly(entry, search, name))
        platform::remove_entry(entry);
    platform::close_entry(entry);
}

bool remove_if_orphaned(const char16_t* name, void* context)
{
    const auto& search = *static_cast<const orphan_search*>(context);
    new_file_maker maker{};
    if (!is_new_file_name(search.base, search.base_units, name, maker))
        return true;
    // This copy's own new files are its held write's to see to.
    if (maker.process == search.self.process && maker.copy == search.self.copy)
        return true;
    // A process that runs keeps its files. One of this process's id is another copy of the library
    // in this process, or a predecessor or a process of another Wine prefix that had the same id
    // (Wine hands out the same few ids): only the file's age tells those apart.
    if (maker.process != search.self.process && platform::process_running(maker.process))
        return true;
    std::uint32_t units = bounded_length16(name, no_limit);
    mem_block whole(growth_mode::exact);
    if (whole.set_size((search.folder_units + units + 1) * sizeof(char16_t)) == nullptr)
        return false;
    auto* out = reinterpret_cast<char16_t*>(whole.data);
    for (std::uint32_t i = 0; i < search.folder_units; ++i)
        out[i] = search.folder[i];
    for (std::uint32_t i = 0; i <= units; ++i)
        out[search.folder_units + i] = name[i];
    remove_if_stale(out, search, name);
    return true;
}

// The folder of the first `units` units of `path` as the system resolves it, into `room`.
bool folder_final_path(const char16_t* path, std::uint32_t units, mem_block& room, std::uint32_t& final_units)
{
    mem_block folder(growth_mode::exact);
    if (folder.set_size((units + 2) * sizeof(char16_t)) == nullptr)
        return false;
    auto* out = reinterpret_cast<char16_t*>(folder.data);
    for (std::uint32_t i = 0; i < units; ++i)
        out[i] = path[i];
    // "." names the folder itself whatever form its path has ("C:", "dir\\", nothing at all).
    out[units] = '.';
    out[units + 1] = 0;
    platform::entry_handle entry = platform::open_entry(platform::path_name::of_wide(out), false);
    if (entry == nullptr)
        return false;
    bool known = final_path_of(entry, room, final_units);
    platform::close_entry(entry);
    return known;
}

} // namespace

replace_report replace_in_one_step(output_names& path, const encoded_text& contents, text_buffer& new_file)
{
    const bool unicode = IsUnicode() != 0;
    const system_name& target = path.form(unicode);
    if (!target.usable() || !platform::replaceable(target.given()))
        return {replace_outcome::write_in_place, false, unicode};
    make_new_file_name(path.text(), new_file);
    system_name replacement(new_file.get_text(), unicode);
    std::FILE* file = replacement.usable() ? platform::create_new_shared(replacement.given()) : nullptr;
    if (file == nullptr)
        return {replace_outcome::write_in_place, false, unicode};
    output_stream out(file);
    out.put_contents(contents);
    if (!out.close()) {
        // The old file is untouched; writing in place would only fail the same way after
        // emptying it.
        return {replace_outcome::failed, !remove_and_check(replacement), unicode};
    }
    platform::replace_result result = platform::replace_file(replacement.given(), target.given(), path.rename_form());
    for (int retry = 0; result == platform::replace_result::held && retry < held_retries; ++retry) {
        platform::sleep_ms(0);
        result = platform::replace_file(replacement.given(), target.given(), path.rename_form());
    }
    switch (result) {
    case platform::replace_result::replaced:
        return {replace_outcome::replaced, false, unicode};
    case platform::replace_result::held:
        return {replace_outcome::held, false, unicode};
    case platform::replace_result::refused:
        break;
    }
    return {replace_outcome::write_in_place, !remove_and_check(replacement), unicode};
}

platform::replace_result put_in_place(const char* new_file, const char* path, bool unicode)
{
    system_name from(new_file, unicode);
    system_name to(path, unicode);
    if (!from.usable() || !to.usable())
        return platform::replace_result::refused;
    // A waiting file's path may no longer be the output path: its rename starts at the POSIX form.
    platform::rename_form form = platform::rename_form::posix_first;
    return platform::replace_file(from.given(), to.given(), form);
}

bool remove_new_file(const char* new_file, bool unicode, std::uint32_t patience_ms)
{
    system_name name(new_file, unicode);
    if (!name.usable())
        return false;
    // The pauses are counted as well as timed: a clock that does not move cannot hold it up.
    const std::uint32_t started = platform::tick_ms();
    for (std::uint32_t paused = 0; !remove_and_check(name); paused += patient_remove_gap_ms) {
        if (paused >= patience_ms || platform::tick_ms() - started >= patience_ms)
            return false;
        platform::sleep_ms(patient_remove_gap_ms);
    }
    return true;
}

void remove_orphaned_new_files(const char* path)
{
    wide_copy whole = wide_copy_of_utf8(path, no_limit);
    if (!whole.allocated())
        return;
    const char16_t* units = whole.get();
    std::uint32_t count = whole.size();
    std::uint32_t folder_units = count;
    while (folder_units > 0 && units[folder_units - 1] != '\\' && units[folder_units - 1] != '/' &&
           !(folder_units == 2 && units[1] == ':'))
        --folder_units;
    if (folder_units == count)
        return;
    // The system is asked for the names that start as the new files do; each is checked whole.
    text_buffer pattern_text;
    new_file_pattern(path, pattern_text);
    wide_copy pattern = wide_copy_of_utf8(pattern_text.get_text(), no_limit);
    if (!pattern.allocated())
        return;
    mem_block folder_final(growth_mode::exact);
    std::uint32_t folder_final_units = 0;
    if (!folder_final_path(units, folder_units, folder_final, folder_final_units))
        return;
    orphan_search search{
        units + folder_units, count - folder_units, units,
        folder_units,         this_maker(),         reinterpret_cast<const char16_t*>(folder_final.data),
        folder_final_units};
    platform::for_each_name(platform::path_name::of_wide(pattern.get()), remove_if_orphaned, &search);
}

} // namespace scribbet

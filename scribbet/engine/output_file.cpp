#include "engine/output_file.h"

#include <cstring>
#include <optional>

#include "engine/report_error.h"
#include "platform.h"
#include "settings/component_settings.h"
#include "tessaphon/utf8api.h"
#include "text/conversions.h"

namespace scribbet {

namespace {

// Values of file_format; anything else writes no bytes at all.
enum encoding : std::int32_t { ansi = 0, utf8 = 1, utf16le = 2 };

struct byte_order_mark {
    const char* bytes;
    std::size_t count;
};

// Indexed by encoding. ANSI files carry no mark.
const byte_order_mark marks[] = {
    {"", 0},
    {"\xEF\xBB\xBF", 3},
    {"\xFF\xFE", 2},
};

bool known_encoding(std::int32_t e)
{
    return e >= ansi && e <= utf16le;
}

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "UTF-16 units are written as they lie in memory, which must be low byte first"
#endif

// Whether two UTF-16 texts are the same, unit for unit.
bool same_units(const char16_t* a, const char16_t* b)
{
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// The name in the ANSI code page, or false when the code page cannot hold it exactly: a character
// it lacks becomes the default character or a near form (a near form of a slash is a slash), and
// either would name another file than the one set.
bool ansi_form_of(const char* path, std::uint32_t length, mem_block& ansi_path)
{
    if (ansi_path.set_size(length + 1) == nullptr)
        return false;
    char* ansi = reinterpret_cast<char*>(ansi_path.data);
    bool out_of_memory = false;
    utf8_run_to_ansi(path, length, ansi, &out_of_memory);
    if (out_of_memory)
        return false;
    wide_copy wanted = wide_copy_of_utf8_run(path, length);
    wide_copy back = wide_copy_of_ansi(ansi, no_limit);
    return wanted.allocated() && back.allocated() && same_units(wanted.get(), back.get());
}

// A path as the system is given it: as UTF-16 when the host's window library says so, else in
// the ANSI code page. Converted once, kept for the calls that name the same file.
class system_name {
public:
    system_name(const char* path, bool unicode) : system_name(path, bounded_length(path, no_limit), unicode) {}
    // A path of `length` bytes, none of them zero (a text buffer's text and its length).
    system_name(const char* path, std::uint32_t length, bool unicode) : unicode_(unicode)
    {
        if (unicode_) {
            wide_.emplace(wide_copy_of_utf8_run(path, length));
            usable_ = wide_->allocated();
        } else {
            usable_ = ansi_form_of(path, length, ansi_);
        }
    }

    // False when memory ran out for the converted name, or the code page cannot hold it.
    bool usable() const { return usable_; }
    bool unicode() const { return unicode_; }
    const char16_t* wide() const { return wide_->get(); }
    const char* ansi() const { return reinterpret_cast<const char*>(ansi_.data); }

private:
    bool unicode_;
    bool usable_ = false;
    std::optional<wide_copy> wide_;
    mem_block ansi_{growth_mode::exact};
};

// The output path in the forms the system is given, each made at most once per write however
// many calls name the file (append mode opens it twice, a refused replace opens it after trying).
class output_names {
public:
    explicit output_names(text_buffer& path) : path_(path) {}
    output_names(const output_names&) = delete;
    output_names& operator=(const output_names&) = delete;

    const char* text() { return path_.get_text(); }
    const system_name& form(bool unicode)
    {
        std::optional<system_name>& made = unicode ? wide_ : ansi_;
        if (!made)
            made.emplace(path_.get_text(), path_.length(), unicode);
        return *made;
    }

private:
    text_buffer& path_;
    std::optional<system_name> wide_;
    std::optional<system_name> ansi_;
};

// The readers the file exists for may have it open at any time, so every open is shared. The
// host's window library is asked before every open which form the system takes.
std::FILE* open_output(output_names& path, const char* mode)
{
    const system_name& name = path.form(IsUnicode() != 0);
    if (!name.usable())
        return nullptr;
    if (name.unicode()) {
        char16_t wide_mode[4] = {};
        for (std::size_t i = 0; i < 3 && mode[i] != 0; ++i)
            wide_mode[i] = static_cast<char16_t>(mode[i]);
        return platform::open_shared(name.wide(), wide_mode);
    }
    return platform::open_shared_ansi(name.ansi(), mode);
}

// The system's reserved device names. A file of one of these names is the device, in any folder,
// in any case and with any extension; the output file is never a device (a serial port holds the
// writer for as long as the system polls it).
const char* const device_names[] = {
    "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
    "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9",
};

bool same_letters_nocase(const char* a, const char* b, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - ('a' - 'A')) : a[i];
        if (x != b[i])
            return false;
    }
    return true;
}

bool names_a_device(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p != 0; ++p)
        if (*p == '\\' || *p == '/')
            name = p + 1;
    if (name == path && name[0] != 0 && name[1] == ':')
        name += 2;
    // The system looks at the name up to its extension (or a stream), without trailing blanks.
    std::size_t stem = 0;
    while (name[stem] != 0 && name[stem] != '.' && name[stem] != ':')
        ++stem;
    while (stem > 0 && name[stem - 1] == ' ')
        --stem;
    for (const char* device : device_names)
        if (std::strlen(device) == stem && same_letters_nocase(name, device, stem))
            return true;
    return false;
}

// A name cut short by a bad sequence would open another file (a folder's name, or a prefix of a
// file's), so it is refused as a whole, as are the devices.
bool refused_path(const char* path)
{
    return !utf8_converts_whole(path) || names_a_device(path);
}

// One open output file. Remembers whether every byte and the close went through, so that a
// failed write is never recorded as a written text.
class output_stream {
public:
    explicit output_stream(std::FILE* file) : file_(file) {}
    output_stream(const output_stream&) = delete;
    output_stream& operator=(const output_stream&) = delete;

    void put(const void* bytes, std::size_t count)
    {
        if (count > 0 && platform::file_write(bytes, count, file_) != count)
            ok_ = false;
    }

    void put_mark(std::int32_t e) { put(marks[e].bytes, marks[e].count); }

    // A UTF-8 text of `length` bytes, none of them zero, in the file's encoding, without a
    // terminator.
    void put_text(const char* text, std::uint32_t length, std::int32_t e)
    {
        switch (e) {
        case ansi: {
            // An ANSI character never takes more bytes than its UTF-8 form.
            mem_block converted(growth_mode::exact);
            if (converted.set_size(length + 1) == nullptr) {
                ok_ = false;
                return;
            }
            char* out = reinterpret_cast<char*>(converted.data);
            bool out_of_memory = false;
            std::uint32_t n = utf8_run_to_ansi(text, length, out, &out_of_memory);
            if (out_of_memory) {
                ok_ = false;
                return;
            }
            put(out, n);
            break;
        }
        case utf8:
            put(text, length);
            break;
        case utf16le: {
            wide_copy units = wide_copy_of_utf8_run(text, length);
            if (!units.allocated()) {
                ok_ = false;
                return;
            }
            put(units.get(), units.size() * sizeof(char16_t));
            break;
        }
        default:
            break;
        }
    }

    void put_text(const char* text, std::int32_t e) { put_text(text, bounded_length(text, no_limit), e); }

    // Closes the file; true when nothing was lost on the way. The flush comes first because the
    // last buffered bytes only meet the disk there, and not every runtime's close reports it.
    bool close()
    {
        if (platform::file_flush(file_) != 0)
            ok_ = false;
        if (platform::file_close(file_) != 0)
            ok_ = false;
        file_ = nullptr;
        return ok_;
    }

private:
    std::FILE* file_;
    bool ok_ = true;
};

// What the start of an existing file says about how to continue it.
struct continuation {
    std::int32_t encoding;
    bool new_file;     // write the mark first
    bool no_separator; // nothing, or only a mark, precedes the text
};

continuation classify(const unsigned char* head, std::size_t n, std::int32_t configured)
{
    if (n == 0)
        return {configured, true, true};
    if (n >= 2 && head[0] == 0xFF && head[1] == 0xFE)
        return {utf16le, false, n == 2};
    if (n >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF)
        return {utf8, false, n == 3};
    return {ansi, false, false};
}

// A file that cannot be read counts as new, as does an empty one.
continuation sniff(output_names& path, std::int32_t configured)
{
    std::FILE* file = open_output(path, "rb");
    if (file == nullptr)
        return {configured, true, true};
    unsigned char head[4] = {};
    std::size_t n = platform::file_read(head, sizeof head, file);
    platform::file_close(file);
    return classify(head, n, configured);
}

void record_written(const char* path)
{
    last_written_text.copy_from(output_text);
    settings::last_file_written.set_value(path);
}

// The whole of an overwritten file: the mark and the text in the configured encoding, or nothing
// for an encoding that does not exist.
void put_contents(output_stream& out, std::int32_t configured)
{
    if (known_encoding(configured)) {
        out.put_mark(configured);
        out.put_text(output_text.get_text(), output_text.length(), configured);
    }
}

// A reader that has the file open blocks the replace where the system cannot replace an open file
// (before Windows 10, and under Wine, any open handle does; on Windows 10 one that does not share
// deletion). Readers let go within moments, and a widget that reads in a loop leaves the file
// closed for short gaps between its reads, so the writer tries again at once, giving up its time
// slice in between, for at most ten milliseconds before it writes in place instead. The first
// few tries are made whatever the clock says: a writer that the system kept waiting for its time
// slice would otherwise give up before it had tried again at all.
constexpr int held_retries = 200;
constexpr int held_retries_unclocked = 3;
constexpr std::uint64_t held_retry_us = 10000;

// Numbers the new files of this process, so that no two calls ever pick the same name.
std::uint32_t replacement_serial = 0;

// Beside the output file, so that putting it in place is a rename within one folder; named as
// no user would name a file, and unique to this process and call.
void replacement_path_for(const char* path, text_buffer& out)
{
    char digits[66];
    out.set(path, no_limit);
    out.append(".~scribbet-", no_limit);
    out.append(platform::uint_to_text(platform::process_id(), digits, 16), no_limit);
    out.append("-", no_limit);
    out.append(platform::uint_to_text(++replacement_serial, digits, 16), no_limit);
    out.append(".tmp", no_limit);
}

bool replaceable(const system_name& name)
{
    return name.unicode() ? platform::replaceable(name.wide()) : platform::replaceable_ansi(name.ansi());
}

std::FILE* create_new(const system_name& name)
{
    return name.unicode() ? platform::create_new_shared(name.wide()) : platform::create_new_shared_ansi(name.ansi());
}

platform::replace_result replace(const system_name& from, const system_name& to)
{
    return from.unicode() ? platform::replace_file(from.wide(), to.wide())
                          : platform::replace_file_ansi(from.ansi(), to.ansi());
}

void remove(const system_name& name)
{
    if (name.unicode())
        platform::remove_file(name.wide());
    else
        platform::remove_file_ansi(name.ansi());
}

enum class replace_outcome {
    done,          // written and recorded, or failed and reported
    write_in_place // no new file could be made or put in place; nothing is left of it
};

// Writes the whole file anew beside the old one and puts it in the old one's place, so that a
// reader sees the old contents or the new, never an empty or half-written file.
replace_outcome replace_in_one_step(output_names& path, std::int32_t configured)
{
    const bool unicode = IsUnicode() != 0;
    const system_name& target = path.form(unicode);
    if (!target.usable() || !replaceable(target))
        return replace_outcome::write_in_place;
    text_buffer replacement_path;
    replacement_path_for(path.text(), replacement_path);
    system_name replacement(replacement_path.get_text(), unicode);
    std::FILE* file = replacement.usable() ? create_new(replacement) : nullptr;
    if (file == nullptr)
        return replace_outcome::write_in_place;
    output_stream out(file);
    put_contents(out, configured);
    if (!out.close()) {
        // The old file is untouched; writing in place would only fail the same way after
        // emptying it.
        remove(replacement);
        report_error(error_code::open_failed);
        return replace_outcome::done;
    }
    platform::replace_result result = replace(replacement, target);
    const std::uint64_t first_try = platform::monotonic_us();
    for (int retry = 0; result == platform::replace_result::held && retry < held_retries &&
                        (retry < held_retries_unclocked || platform::monotonic_us() - first_try < held_retry_us);
         ++retry) {
        platform::sleep_ms(0);
        result = replace(replacement, target);
    }
    if (result != platform::replace_result::replaced) {
        remove(replacement);
        return replace_outcome::write_in_place;
    }
    record_written(path.text());
    return replace_outcome::done;
}

void overwrite(output_names& path, std::int32_t configured)
{
    if (settings::replace_in_one_step.get() != 0 && replace_in_one_step(path, configured) == replace_outcome::done)
        return;
    std::FILE* file = open_output(path, "wb");
    if (file == nullptr) {
        report_error(error_code::open_failed);
        return;
    }
    output_stream out(file);
    put_contents(out, configured);
    if (!out.close()) {
        report_error(error_code::open_failed);
        return;
    }
    record_written(path.text());
}

// A write that failed part-way leaves a fragment behind, and the retry would append the whole text
// after it: the file goes back to its length before the write where the system allows it.
void cut_back(output_names& path, std::int64_t length)
{
    if (length < 0)
        return;
    std::FILE* file = open_output(path, "r+b");
    if (file == nullptr)
        return;
    platform::file_truncate(file, length);
    platform::file_close(file);
}

void append_to(output_names& path, std::int32_t configured)
{
    continuation how = sniff(path, configured);
    std::FILE* file = open_output(path, "ab");
    if (file == nullptr) {
        report_error(error_code::open_failed);
        return;
    }
    std::int64_t length_before = platform::file_length(file);
    output_stream out(file);
    if (known_encoding(how.encoding)) {
        // ANSI has no mark, so a new ANSI file starts with the text itself.
        if (how.new_file)
            out.put_mark(how.encoding);
        else if (!how.no_separator)
            out.put_text(settings::app_sep.get(), how.encoding);
        out.put_text(output_text.get_text(), output_text.length(), how.encoding);
    }
    if (!out.close()) {
        cut_back(path, length_before);
        report_error(error_code::open_failed);
        return;
    }
    if (how.encoding != configured)
        report_error(error_code::encoding_differs);
    record_written(path.text());
}

} // namespace

void write_output_file(std::int32_t append)
{
    output_path.set(settings::file_name.get(), no_limit);
    output_names path(output_path);
    std::int32_t configured = settings::file_format.get();
    if (refused_path(path.text())) {
        report_error(error_code::open_failed);
        return;
    }
    if (append == 0)
        overwrite(path, configured);
    else
        append_to(path, configured);
}

} // namespace scribbet

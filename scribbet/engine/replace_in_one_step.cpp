#include "engine/replace_in_one_step.h"

#include "engine/output_stream.h"
#include "platform.h"
#include "tessaphon/utf8api.h"
#include "text/text_buffer.h"

namespace scribbet {

namespace {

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

} // namespace

replace_outcome replace_in_one_step(output_names& path, const char* text, std::uint32_t length, std::int32_t configured)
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
    out.put_contents(text, length, configured);
    if (!out.close()) {
        // The old file is untouched; writing in place would only fail the same way after
        // emptying it.
        remove(replacement);
        return replace_outcome::failed;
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
    return replace_outcome::replaced;
}

} // namespace scribbet

#include "engine/file_writer.h"

#include <cstring>

#include "engine/append_sniff.h"
#include "engine/output_stream.h"
#include "engine/replace_in_one_step.h"
#include "platform.h"

namespace scribbet {

namespace {

write_outcome outcome_of(write_result result)
{
    write_outcome outcome;
    outcome.result = result;
    return outcome;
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

bool same_path(text_buffer& kept, const write_request& request)
{
    return kept.length() == request.path_length && std::memcmp(kept.get_text(), request.path, request.path_length) == 0;
}

} // namespace

write_outcome file_writer::overwrite(const write_request& request, bool sweep)
{
    // Converted before anything is opened, so that a conversion that fails leaves the old file whole.
    encoded_text contents;
    if (!contents.encode(request.text, request.text_length, request.file_format, true))
        return outcome_of(write_result::failed);
    bool left_behind = false;
    bool unicode_names = false;
    if (request.replace_in_one_step) {
        if (sweep)
            remove_orphaned_new_files(names_.text());
        replace_report replace = replace_in_one_step(names_, contents, new_file_);
        left_behind = replace.left_behind;
        unicode_names = replace.unicode;
        switch (replace.outcome) {
        case replace_outcome::replaced:
            return outcome_of(write_result::written);
        case replace_outcome::failed: {
            write_outcome outcome = outcome_of(write_result::failed);
            outcome.left_behind = left_behind;
            outcome.unicode_names = unicode_names;
            outcome.new_file = new_file_.get_text();
            return outcome;
        }
        case replace_outcome::held: {
            write_outcome outcome = outcome_of(write_result::waiting);
            outcome.unicode_names = unicode_names;
            outcome.new_file = new_file_.get_text();
            return outcome;
        }
        case replace_outcome::write_in_place:
            break;
        }
    }
    std::FILE* file = open_output(names_, "wb");
    output_stream out(file);
    if (file != nullptr)
        out.put_contents(contents);
    write_outcome outcome = outcome_of(file != nullptr && out.close() ? write_result::written : write_result::failed);
    outcome.left_behind = left_behind;
    outcome.unicode_names = unicode_names;
    if (left_behind)
        outcome.new_file = new_file_.get_text();
    return outcome;
}

write_outcome file_writer::append_to(const write_request& request)
{
    continuation how = sniff(names_, request.file_format);
    std::FILE* file = open_output(names_, "ab");
    if (file == nullptr)
        return outcome_of(write_result::failed);
    std::int64_t length_before = platform::file_length(file);
    output_stream out(file);
    if (known_encoding(how.encoding)) {
        // ANSI has no mark, so a new ANSI file starts with the text itself.
        if (how.new_file)
            out.put_mark(how.encoding);
        else if (!how.no_separator)
            out.put_text(request.app_sep, how.encoding);
        out.put_text(request.text, request.text_length, how.encoding);
    }
    if (!out.close()) {
        cut_back(names_, length_before);
        return outcome_of(write_result::failed);
    }
    write_outcome outcome = outcome_of(write_result::written);
    outcome.encoding_differs = how.encoding != request.file_format;
    return outcome;
}

write_outcome file_writer::write(const write_request& request)
{
    // The new files that ended processes left beside the output file are removed before its first
    // one-step replace; none of this writer's own waits for that path then.
    const bool sweep = request.replace_in_one_step && !request.append && !same_path(swept_path_, request);
    if (sweep)
        swept_path_.set(request.path, request.path_length);
    if (!names_.hold(request.path, request.path_length))
        return outcome_of(write_result::failed);
    return request.append ? append_to(request) : overwrite(request, sweep);
}

} // namespace scribbet

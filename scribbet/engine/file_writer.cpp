#include "engine/file_writer.h"

#include "engine/append_sniff.h"
#include "engine/output_stream.h"
#include "engine/path_forms.h"
#include "engine/replace_in_one_step.h"
#include "platform.h"

namespace scribbet {

namespace {

write_outcome written()
{
    write_outcome outcome;
    outcome.written = true;
    return outcome;
}

write_outcome open_failed()
{
    write_outcome outcome;
    outcome.open_failed = true;
    return outcome;
}

write_outcome overwrite(output_names& path, const write_request& request)
{
    // Converted before anything is opened, so that a conversion that fails leaves the old file whole.
    encoded_text contents;
    if (!contents.encode(request.text, request.text_length, request.file_format, true))
        return open_failed();
    bool left_behind = false;
    bool unicode_names = false;
    if (request.replace_in_one_step) {
        if (request.remove_orphans)
            remove_orphaned_new_files(path.text());
        replace_report replace = replace_in_one_step(path, contents, *request.new_file);
        left_behind = replace.left_behind;
        unicode_names = replace.unicode;
        switch (replace.outcome) {
        case replace_outcome::replaced:
            return written();
        case replace_outcome::failed: {
            write_outcome outcome = open_failed();
            outcome.left_behind = left_behind;
            outcome.unicode_names = unicode_names;
            return outcome;
        }
        case replace_outcome::held: {
            write_outcome outcome;
            outcome.waiting = true;
            outcome.unicode_names = unicode_names;
            return outcome;
        }
        case replace_outcome::write_in_place:
            break;
        }
    }
    std::FILE* file = open_output(path, "wb");
    output_stream out(file);
    if (file != nullptr)
        out.put_contents(contents);
    write_outcome outcome = file != nullptr && out.close() ? written() : open_failed();
    outcome.left_behind = left_behind;
    outcome.unicode_names = unicode_names;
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

write_outcome append_to(output_names& path, const write_request& request)
{
    continuation how = sniff(path, request.file_format);
    std::FILE* file = open_output(path, "ab");
    if (file == nullptr)
        return open_failed();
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
        cut_back(path, length_before);
        return open_failed();
    }
    write_outcome outcome = written();
    outcome.encoding_differs = how.encoding != request.file_format;
    return outcome;
}

} // namespace

write_outcome write_text_file(const write_request& request)
{
    output_names& path = kept_output_names;
    if (!path.hold(request.path, request.path_length))
        return open_failed();
    return request.append ? append_to(path, request) : overwrite(path, request);
}

} // namespace scribbet

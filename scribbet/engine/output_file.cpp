#include "engine/output_file.h"

#include <cstring>

#include "engine/report_error.h"
#include "settings/component_settings.h"

namespace scribbet {

void record_outcome(const write_outcome& outcome, text_buffer& text, const char* path, text_buffer& last_written,
                    setting_text& last_file_written, bool text_spent)
{
    if (outcome.result == write_result::failed) {
        report_error(error_code::open_failed, path);
        return;
    }
    if (outcome.encoding_differs)
        report_error(error_code::encoding_differs, path);
    if (outcome.result == write_result::written) {
        // A text set afresh for this write changes places with the record instead of being
        // copied into it: a pass less over a long text.
        if (text_spent)
            last_written.swap_with(text);
        else
            last_written.copy_from(text);
        last_file_written.set_value(path);
    }
}

void take_output_outcome(const write_outcome& outcome, text_buffer& text, const char* path)
{
    record_outcome(outcome, text, path, last_written_text, settings::last_file_written, false);
}

namespace {

write_request output_request(std::int32_t append)
{
    write_request request{};
    request.path = settings::file_name.get();
    request.path_length = bounded_length(request.path, no_limit);
    request.text = output_text.get_text();
    request.text_length = output_text.length();
    request.file_format = settings::file_format.get();
    request.app_sep = settings::app_sep.get();
    request.append = append != 0;
    request.replace_in_one_step = settings::replace_in_one_step.get() != 0;
    return request;
}

bool same_text(text_buffer& a, text_buffer& b)
{
    return a.length() == b.length() && std::memcmp(a.get_text(), b.get_text(), a.length()) == 0;
}

} // namespace

bool output_text_in_place()
{
    return text_in_place(output_text, last_written_text, settings::last_file_written.get(), output_held,
                         output_request(settings::append_text.get()));
}

bool text_in_place(text_buffer& text, text_buffer& last_written, const char* last_file_written, held_write& held,
                   const write_request& request)
{
    // An empty record means nothing was written since load or since the file was cleared, so the
    // comparison must not hold the write back.
    const bool as_last_written = last_written.length() != 0 && same_text(text, last_written);
    switch (held.waiting_for(request)) {
    case held_write::match::nothing_waits:
        return as_last_written;
    case held_write::match::same_text:
        return true;
    case held_write::match::other_text:
        break;
    }
    // What landed last is in this very file only when it was recorded for this path.
    if (!as_last_written || std::strcmp(last_file_written, request.path) != 0)
        return false;
    held.withdraw();
    return true;
}

namespace {

void write_output(std::int32_t append, bool fresh)
{
    const write_request request = output_request(append);
    if (!output_held.supersede(request))
        return;
    write_outcome outcome = output_writer.write(request);
    output_held.take(request, outcome);
    record_outcome(outcome, output_text, request.path, last_written_text, settings::last_file_written, fresh);
}

} // namespace

void write_output_file(std::int32_t append)
{
    write_output(append, false);
}

void write_fresh_output_file(std::int32_t append)
{
    write_output(append, true);
}

} // namespace scribbet

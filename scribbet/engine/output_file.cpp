#include "engine/output_file.h"

#include "engine/report_error.h"
#include "settings/component_settings.h"

namespace scribbet {

void take_output_outcome(const write_outcome& outcome, text_buffer& text, const char* path)
{
    if (outcome.result == write_result::failed) {
        report_error(error_code::open_failed, path);
        return;
    }
    if (outcome.encoding_differs)
        report_error(error_code::encoding_differs, path);
    if (outcome.result == write_result::written) {
        last_written_text.copy_from(text);
        settings::last_file_written.set_value(path);
    }
}

void write_output_file(std::int32_t append)
{
    const char* path = settings::file_name.get();
    write_request request{};
    request.path = path;
    request.path_length = bounded_length(path, no_limit);
    request.text = output_text.get_text();
    request.text_length = output_text.length();
    request.file_format = settings::file_format.get();
    request.app_sep = settings::app_sep.get();
    request.append = append != 0;
    request.replace_in_one_step = settings::replace_in_one_step.get() != 0;
    if (!output_held.supersede(request))
        return;
    write_outcome outcome = output_writer.write(request);
    output_held.take(request, outcome);
    take_output_outcome(outcome, output_text, path);
}

} // namespace scribbet

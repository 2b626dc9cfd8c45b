#include "engine/output_file.h"

#include "engine/file_writer.h"
#include "engine/report_error.h"
#include "settings/component_settings.h"

namespace scribbet {

void write_output_file(std::int32_t append)
{
    // The error channel names the path of the current write.
    output_path.set(settings::file_name.get(), no_limit);
    write_request request;
    request.path = output_path.get_text();
    request.path_length = output_path.length();
    request.text = output_text.get_text();
    request.text_length = output_text.length();
    request.file_format = settings::file_format.get();
    request.app_sep = settings::app_sep.get();
    request.append = append != 0;
    request.replace_in_one_step = settings::replace_in_one_step.get() != 0;

    write_outcome outcome = write_text_file(request);
    if (outcome.open_failed) {
        report_error(error_code::open_failed);
        return;
    }
    if (outcome.encoding_differs)
        report_error(error_code::encoding_differs);
    if (outcome.written) {
        last_written_text.copy_from(output_text);
        settings::last_file_written.set_value(output_path.get_text());
    }
}

} // namespace scribbet

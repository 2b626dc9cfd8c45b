#include "titleformat/titleformat.h"

#include "titleformat/evaluator.h"
#include "titleformat/script_tree.h"
#include "titleformat/text_ops.h"

namespace tessaphon_host::titleformat {
namespace {

// Keeps the text within max_output_bytes with the marker at its end.
void end_with_marker(std::string& text, std::string_view marker)
{
    std::size_t room = max_output_bytes - marker.size();
    if (text.size() > room)
        text.resize(detail::prefix_fitting(text, room));
    text += marker;
}

std::string run(std::string_view script, const field_source& fields, bool& ok)
{
    if (script.size() > max_script_bytes) {
        ok = false;
        return std::string(script_too_long_marker);
    }
    detail::parsed_script parsed = detail::parse_script(script);
    detail::evaluator ev(fields);
    std::string text = ev.evaluate(parsed.root).text;
    ok = !parsed.had_errors && !ev.was_cut() && !ev.ran_out_of_work();
    if (ev.ran_out_of_work())
        end_with_marker(text, too_complex_marker);
    else if (ev.was_cut())
        end_with_marker(text, output_too_long_marker);
    return text;
}

} // namespace

std::string format(std::string_view script, const field_source& fields, bool* ok)
{
    bool fine = false;
    std::string text;
    try {
        text = run(script, fields, fine);
    } catch (...) { // out of memory, or a field source that throws: nothing may escape to the caller
        text = std::string(failure_marker); // short enough to need no allocation
        fine = false;
    }
    if (ok != nullptr)
        *ok = fine;
    return text;
}

} // namespace tessaphon_host::titleformat

#include "titleformat/titleformat.h"

#include "titleformat/evaluator.h"
#include "titleformat/script_tree.h"
#include "titleformat/text_ops.h"

namespace tessaphon_host::titleformat {
namespace {

// Keeps the text within the output bound with the marker at its end.
void end_with_marker(std::string& text, std::string_view marker, std::size_t bound)
{
    std::size_t room = bound - marker.size();
    if (text.size() > room)
        text.resize(detail::prefix_fitting(text, room));
    text += marker;
}

script_error locate(std::string_view script, std::size_t offset, std::string_view marker)
{
    script_error e;
    e.found = true;
    e.marker = marker;
    e.line = 1;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < offset && i < script.size(); ++i) {
        bool cr_lf = script[i] == '\r' && i + 1 < script.size() && script[i + 1] == '\n';
        if (script[i] == '\n' || (script[i] == '\r' && !cr_lf)) {
            ++e.line;
            line_start = i + 1;
        }
    }
    e.column = detail::char_count(script.substr(line_start, offset - line_start)) + 1;
    return e;
}

std::string run(std::string_view script, const field_source& fields, const run_bounds& bounds, bool& ok,
                script_error& error)
{
    if (script.size() > max_script_bytes) {
        ok = false;
        return std::string(script_too_long_marker);
    }
    detail::parsed_script parsed = detail::parse_script(script);
    if (parsed.had_errors)
        error = locate(script, parsed.first_error, parsed.first_error_marker);
    detail::evaluator ev(fields, bounds);
    std::string text = ev.evaluate(parsed.root).text;
    ok = !parsed.had_errors && !ev.was_cut() && !ev.ran_out_of_work();
    if (ev.ran_out_of_work())
        end_with_marker(text, too_complex_marker, bounds.output_bytes);
    else if (ev.was_cut())
        end_with_marker(text, output_too_long_marker, bounds.output_bytes);
    return text;
}

} // namespace

std::string format(std::string_view script, const field_source& fields, bool* ok, script_error* error,
                   const run_bounds& bounds)
{
    bool fine = false;
    script_error where;
    std::string text;
    try {
        text = run(script, fields, bounds, fine, where);
    } catch (...) { // out of memory, or a field source that throws: nothing may escape to the caller
        text = std::string(failure_marker); // short enough to need no allocation
        fine = false;
    }
    if (ok != nullptr)
        *ok = fine;
    if (error != nullptr)
        *error = where;
    return text;
}

} // namespace tessaphon_host::titleformat

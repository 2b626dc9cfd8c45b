#pragma once
// The host's title-formatting language: scripts over a track's fields.
//
//   text           copied; line breaks in the script are dropped ($crlf() or $char(13)$char(10)
//                  make new lines), and a line starting with // is a comment, dropped whole
//   %name%         the field's value, or "?" when the field is missing; %% is a literal %
//   [...]          shown only when something inside it is true (see below), else nothing
//   '...'          quoted literally, '' gives one ' (inside a quote too)
//   $name(a,b,...) a function; inside its arguments ( ) , must be quoted to be text. Outside any
//                  argument list commas are plain text, and so are parentheses in pairs. $$ is a
//                  literal $.
//
// Every piece yields a text and a truth: a field is true when found, a test when it passes, a
// conditional takes the truth of what it chose, a text function the truth of its text argument,
// literal text is never true. A section shows when any piece directly inside it is true (a shown
// inner section counts as true), so [%artist% - ] vanishes without an artist and
// [$upper(%album%)] without an album. A section holding an error marker shows, to keep it visible.
#include <string>
#include <string_view>

#include "titleformat/script_types.h"

namespace tessaphon_host::titleformat {

// Runs the script; never throws, never hangs. Malformed input yields visible markers in the text.
// `ok` (when given) is set false when the script had an error marker, true otherwise. An error in a
// branch not taken still counts, though its marker does not show, as does running past a bound.
// `error` (when given) tells where the script does not parse; running past a bound is no such error.
std::string format(std::string_view script, const field_source& fields, bool* ok = nullptr,
                   script_error* error = nullptr, const run_bounds& bounds = {});

} // namespace tessaphon_host::titleformat

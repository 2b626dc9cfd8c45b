#pragma once
// Runs a listening session file against a loaded host: hands the component its settings, fills the
// playlist, starts, plays the steps on the host's clock and shuts down. The language is described
// in host/session/README.md and at the top of examples/evening.session.
#include <iosfwd>
#include <string>

#include "core/host_app.h"

namespace tessaphon_host {

struct session_options {
    // After every step whose end finds the output file changed, print it (decoded) to `out`.
    bool show_file = false;
    // A relative `file_name` lands here (created when missing) instead of beside the session file.
    std::string output_dir;
    // Where the file views and the failures go; null: standard output and standard error.
    std::ostream* out = nullptr;
    std::ostream* err = nullptr;
};

// Results of run_session.
enum session_result : int {
    session_passed = 0,
    session_failed = 1,  // a step the host refused, or an expectation that was not met
    session_invalid = 2, // the file could not be read or has an error; nothing ran
};

// `app` must have a component loaded and not be started yet. `path` is UTF-8. Every failure names
// the session file and line.
int run_session(host_app& app, const std::string& path, const session_options& options);

} // namespace tessaphon_host

#pragma once
// The help window and its text. Main thread only.
namespace scribbet {

// The help text shown in the help window: 47 lines joined by CR LF.
extern const char help_text[];

// Shows the help window, creating it when none exists. Does nothing where there are no windows.
void show_help_window();

// Leaves the help window, if any, to the system's default handling, sending nothing. For the
// module as it unloads while the window is open (only when the library could not hold itself
// loaded). The host's dialog trackers are not told: that would be a call into the host under the
// loader lock.
void cut_help_window_off();

} // namespace scribbet

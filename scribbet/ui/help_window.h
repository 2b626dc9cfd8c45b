#pragma once
// The help window and its text. Main thread only.
namespace scribbet {

// The help text shown in the help window: 47 lines joined by CR LF.
extern const char help_text[];

// Shows the help window, creating it when none exists. Does nothing where there are no windows.
void show_help_window();

// Destroys the help window if it exists. For the module as it unloads: no window may outlive its
// code. The host's dialog trackers are not told, since the host may be half gone by then.
void destroy_help_window();

} // namespace scribbet

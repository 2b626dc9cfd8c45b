#pragma once
#include <cstdint>

#include "frame/window.h"

namespace scribbet {

// The help text shown in the help window: 46 lines joined by CR LF.
extern const char help_text[];
// Shows the help window, creating it the first time.
void show_help_window();

} // namespace scribbet

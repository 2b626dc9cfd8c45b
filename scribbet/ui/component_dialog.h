#pragma once
// The one way the component creates its dialogs. Main thread only.
#include <cstdint>

#include "tessaphon/window.h"

namespace scribbet {

#ifdef _WIN32
using dialog_proc = DLGPROC;
using dialog_param = LPARAM;
#else
using dialog_proc = std::intptr_t (*)(void* dialog, std::uint32_t message, std::uintptr_t wp, std::intptr_t lp);
using dialog_param = std::intptr_t;
#endif

// A modeless dialog from the component's own resources, initialised when this returns; none on
// failure, and always none where there are no windows.
tessaphon::window create_component_dialog(std::uint32_t template_id, tessaphon::window parent, dialog_proc proc,
                                          dialog_param param);

} // namespace scribbet

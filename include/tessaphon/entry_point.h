#pragma once
// The component's one export, exported as `tessaphon_get_interface`, as a host looks it up.
#include "tessaphon/host_callback.h"
#include "tessaphon/host_link.h"
#include "tessaphon/window.h"

extern "C" {
// cdecl. Caller: the host, once, on its main thread, before anything else. The component keeps
// `callback` and `module` until unload; the returned table stays the component's.
typedef tessaphon::host_link* (*tessaphon_get_interface_fn)(tessaphon::host_callback* callback,
                                                            tessaphon::instance module);
}

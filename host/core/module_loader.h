#pragma once
// Loading a component library: LoadLibrary on Windows, dlopen elsewhere.
#include <string>

#include "tessaphon/entry_point.h"
#include "tessaphon/window.h"

namespace tessaphon_host {

struct loaded_module {
    void* handle = nullptr;
    tessaphon_get_interface_fn entry = nullptr;
    tessaphon::instance instance() const;
};

// Loads `path` (UTF-8) and finds the export; false with a reason in `error`, nothing loaded.
bool load_module(const std::string& path, loaded_module& out, std::string& error);
void unload_module(loaded_module& module);

} // namespace tessaphon_host

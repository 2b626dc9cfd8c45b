#include "core/module_loader.h"

#ifdef _WIN32
#include <windows.h>

#include "core/win32_text.h"
#else
#include <dlfcn.h>
#endif

namespace tessaphon_host {

#ifdef _WIN32

tessaphon::instance loaded_module::instance() const
{
    return static_cast<HINSTANCE>(handle);
}

bool load_module(const std::string& path, loaded_module& out, std::string& error)
{
    // The altered search path finds utf8api.dll beside the component, wherever the host runs from.
    HMODULE module = LoadLibraryExW(widen(path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module == nullptr) {
        error = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    auto entry = reinterpret_cast<tessaphon_get_interface_fn>(
        reinterpret_cast<void*>(GetProcAddress(module, "tessaphon_get_interface")));
    if (entry == nullptr) {
        error = path + " has no export tessaphon_get_interface";
        FreeLibrary(module);
        return false;
    }
    out.handle = module;
    out.entry = entry;
    return true;
}

void unload_module(loaded_module& module)
{
    if (module.handle != nullptr)
        FreeLibrary(static_cast<HMODULE>(module.handle));
    module = {};
}

#else

tessaphon::instance loaded_module::instance() const
{
    return handle;
}

bool load_module(const std::string& path, loaded_module& out, std::string& error)
{
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* why = dlerror();
        error = "cannot load " + path + (why != nullptr ? std::string(": ") + why : std::string());
        return false;
    }
    auto entry = reinterpret_cast<tessaphon_get_interface_fn>(dlsym(module, "tessaphon_get_interface"));
    if (entry == nullptr) {
        error = path + " has no export tessaphon_get_interface";
        dlclose(module);
        return false;
    }
    out.handle = module;
    out.entry = entry;
    return true;
}

void unload_module(loaded_module& module)
{
    if (module.handle != nullptr)
        dlclose(module.handle);
    module = {};
}

#endif

} // namespace tessaphon_host

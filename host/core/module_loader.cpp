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

namespace {

// The system's own words for an error code, without the line break it ends them with; a "%1" in
// them stands for the file.
std::string system_reason(DWORD code, const std::string& file)
{
    wchar_t* text = nullptr;
    DWORD n =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring words = n > 0 && text != nullptr ? std::wstring(text, n) : std::wstring();
    if (text != nullptr)
        LocalFree(text);
    while (!words.empty() && (words.back() == L'\r' || words.back() == L'\n' || words.back() == L' '))
        words.pop_back();
    std::string reason = words.empty() ? std::string("no description") : narrow(words);
    for (std::size_t at = reason.find("%1"); at != std::string::npos; at = reason.find("%1", at + file.size()))
        reason.replace(at, 2, file);
    return reason + " (error " + std::to_string(code) + ")";
}

} // namespace

bool load_module(const std::string& path, loaded_module& out, std::string& error)
{
    std::wstring wide = widen(path);
    wchar_t full[MAX_PATH * 4];
    DWORD length = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(sizeof full / sizeof full[0]), full, nullptr);
    if (length > 0 && length < sizeof full / sizeof full[0])
        wide.assign(full, length);
    // The libraries a component needs are found beside it, then beside the program (where the
    // player keeps utf8api.dll when the component sits in its components folder), then in the
    // system's folders.
    HMODULE module =
        LoadLibraryExW(wide.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    DWORD code = module == nullptr ? GetLastError() : 0;
    if (module == nullptr && code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) {
        // A system without those search flags, or a library that only the current folder or
        // PATH can complete: the classic search from the library's own folder.
        module = LoadLibraryExW(wide.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        if (module == nullptr && code == ERROR_INVALID_PARAMETER)
            code = GetLastError();
    }
    if (module == nullptr) {
        error = "cannot load " + path + ": " + system_reason(code, path);
        DWORD attributes = GetFileAttributesW(wide.c_str());
        if (code == ERROR_MOD_NOT_FOUND && attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            error += "; the file is there, so a library it needs is missing (a component needs utf8api.dll beside "
                     "the program or beside itself)";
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

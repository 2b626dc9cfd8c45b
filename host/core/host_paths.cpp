#include "core/host_paths.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>

#include <shlobj.h>

#include "core/win32_text.h"
#else
#include <unistd.h>
#endif

namespace tessaphon_host {

namespace fs = std::filesystem;

namespace {

std::string utf8_of(const fs::path& p)
{
    return p.u8string();
}

fs::path path_of(const std::string& utf8)
{
    return fs::u8path(utf8);
}

std::string lower_ascii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace

std::string program_folder()
{
#ifdef _WIN32
    wchar_t buffer[MAX_PATH * 4];
    DWORD n = GetModuleFileNameW(nullptr, buffer, static_cast<DWORD>(sizeof buffer / sizeof buffer[0]));
    std::string path = narrow(std::wstring(buffer, n));
#else
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    std::string path(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
#endif
    std::size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string(".") : path.substr(0, cut);
}

std::string path_in(const std::string& folder, const std::string& name)
{
#ifdef _WIN32
    const char separator = '\\';
#else
    const char separator = '/';
#endif
    if (folder.empty() || folder.back() == '/' || folder.back() == '\\')
        return folder + name;
    return folder + separator + name;
}

const char* component_suffix()
{
#ifdef _WIN32
    return ".dll";
#else
    return ".so";
#endif
}

std::vector<std::string> components_in(const std::string& folder)
{
    std::vector<std::string> found;
    std::error_code ec;
    const std::string suffix = component_suffix();
    for (fs::directory_iterator it(path_of(folder), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        if (!it->is_regular_file(kind))
            continue;
        std::string name = lower_ascii(utf8_of(it->path().filename()));
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            found.push_back(utf8_of(it->path()));
    }
    std::sort(found.begin(), found.end(),
              [](const std::string& a, const std::string& b) { return lower_ascii(a) < lower_ascii(b); });
    return found;
}

std::string default_profile_folder(std::string* why)
{
    auto none = [why](const char* reason) {
        if (why != nullptr)
            *why = reason;
        return std::string();
    };
#ifdef _WIN32
    // The variable first, as the system's own programs honour it; then the shell's answer.
    if (const wchar_t* roaming = _wgetenv(L"APPDATA"); roaming != nullptr && *roaming != 0)
        return narrow(roaming) + "\\tessaphon";
    wchar_t folder[MAX_PATH] = {};
    if (SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder) == S_OK)
        return narrow(folder) + "\\tessaphon";
    return none("the system names no application data folder (APPDATA is not set)");
#else
    // XDG_CONFIG_HOME counts only as an absolute path; a relative one is ignored, as XDG says.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/')
        return std::string(config) + "/tessaphon";
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return std::string(home) + "/.config/tessaphon";
    return none("neither XDG_CONFIG_HOME nor HOME names a folder");
#endif
}

bool prepare_profile_folder(const std::string& dir, bool allow_parents, bool* made, std::string& error)
{
    if (made != nullptr)
        *made = false;
    fs::path path = path_of(dir);
    std::error_code ec;
    if (fs::is_directory(path, ec))
        return true;
    if (fs::exists(path, ec)) {
        error = "the profile " + dir + " is not a folder";
        return false;
    }
    fs::path parent = path.parent_path();
    if (!allow_parents && !parent.empty() && !fs::is_directory(parent, ec)) {
        error = "the profile folder " + dir + " does not exist, nor the folder it would go in (" + utf8_of(parent) +
                "); make it first, or check the path";
        return false;
    }
    fs::create_directories(path, ec);
    if (ec || !fs::is_directory(path)) {
        error = "cannot make the profile folder " + dir + (ec ? ": " + ec.message() : std::string());
        return false;
    }
    if (made != nullptr)
        *made = true;
    return true;
}

} // namespace tessaphon_host

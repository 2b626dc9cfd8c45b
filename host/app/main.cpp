// tessaphon: the test host as a program.
//   tessaphon [--component PATH] [--profile DIR] [--debug-refs] [--session FILE] [--show-file]
//             [--output-dir DIR]
// Loads the component (scribbet.dll / scribbet.so beside the program by default), starts it, runs
// the session or (without one) the message loop until the main window closes (on Windows; natively
// it shuts down at once), shuts down and unloads.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/host_app.h"
#include "session/session.h"

#ifdef _WIN32
#include <windows.h>

#include "core/main_window_win32.h"
#include "core/win32_text.h"
#include "gui/host_gui.h"
#else
#include <unistd.h>
#endif

namespace {

struct arguments {
    std::string component;
    std::string profile;
    std::string session;
    std::string output_dir;
    bool debug_refs = false;
    bool show_file = false;
};

const char usage[] = "usage: tessaphon [--component PATH] [--profile DIR] [--debug-refs] [--session FILE] [--show-file]"
                     " [--output-dir DIR]\n";

bool parse(const std::vector<std::string>& args, arguments& out)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= args.size()) {
                std::fprintf(stderr, "tessaphon: %s needs a value\n%s", a.c_str(), usage);
                return false;
            }
            into = args[++i];
            return true;
        };
        if (a == "--component") {
            if (!value(out.component))
                return false;
        } else if (a == "--profile") {
            if (!value(out.profile))
                return false;
        } else if (a == "--session") {
            if (!value(out.session))
                return false;
        } else if (a == "--output-dir") {
            if (!value(out.output_dir))
                return false;
        } else if (a == "--debug-refs") {
            out.debug_refs = true;
        } else if (a == "--show-file") {
            out.show_file = true;
        } else {
            std::fprintf(stderr, "tessaphon: unknown argument '%s'\n%s", a.c_str(), usage);
            return false;
        }
    }
    return true;
}

std::string program_folder()
{
#ifdef _WIN32
    wchar_t buffer[MAX_PATH * 4];
    DWORD n = GetModuleFileNameW(nullptr, buffer, static_cast<DWORD>(sizeof buffer / sizeof buffer[0]));
    std::string path = tessaphon_host::narrow(std::wstring(buffer, n));
#else
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    std::string path(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
#endif
    std::size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string(".") : path.substr(0, cut);
}

#ifdef _WIN32
constexpr const char* component_file = "scribbet.dll";
#else
constexpr const char* component_file = "scribbet.so";
#endif

int run(const std::vector<std::string>& args)
{
    arguments a;
    if (!parse(args, a))
        return 2;
    if (a.component.empty())
        a.component = program_folder() + "/" + component_file;

    tessaphon_host::host_options options;
    options.profile_dir = a.profile;
    options.debug_refs = a.debug_refs;
#ifdef _WIN32
    // A session runs on its own clock and needs no window; the interactive host does.
    options.main_window = a.session.empty();
#endif
    tessaphon_host::host_app app(options);
    std::string error;
    if (!app.load(a.component, &error)) {
        std::fprintf(stderr, "tessaphon: %s\n", error.c_str());
        return 1;
    }
    int result = 0;
    if (!a.session.empty()) {
        tessaphon_host::session_options so;
        so.show_file = a.show_file;
        so.output_dir = a.output_dir;
        result = tessaphon_host::run_session(app, a.session, so);
    } else {
        app.start();
#ifdef _WIN32
        {
            // Menus and the preferences window; gone before the component is shut down.
            tessaphon_host::host_gui gui(app);
            gui.build_menus();
            app.window().show();
            app.run_until_quit();
        }
#endif
    }
    if (!app.shutdown() && result == 0)
        result = 1;
    app.unload();
    if (a.debug_refs && !app.references().clean() && result == 0)
        result = 3;
    return result;
}

} // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv)
{
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(tessaphon_host::narrow(argv[i]));
    return run(args);
}
#else
int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    return run(args);
}
#endif

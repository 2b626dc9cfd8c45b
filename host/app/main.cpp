// tessaphon: the test host as a program.
//   tessaphon [--component PATH] [--profile DIR] [--debug-refs] [--session FILE] [--show-file]
//             [--output-dir DIR] [--help] [--version]
// Loads the component (scribbet.dll / scribbet.so beside the program by default), starts it, runs
// the session or (without one, on Windows) the message loop until the main window closes, shuts
// down and unloads. Natively there are no windows, so without a session there is nothing to do.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <optional>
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

void describe(CLI::App& cli, arguments& a)
{
    // A repeated option keeps its last value, and "/..." is a path on every system, as the program
    // always had them.
    cli.allow_windows_style_options(false);
    cli.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    cli.add_option("--component", a.component, "the component to load (default: scribbet beside the program)")
        ->type_name("PATH");
    cli.add_option("--profile", a.profile, "folder of the settings files, one per component (default: none kept)")
        ->type_name("DIR");
    cli.add_flag("--debug-refs", a.debug_refs,
                 "report every reference across the boundary that was leaked or released too often");
    cli.add_option("--session", a.session, "play a listening session file (see host/session/README.md)")
        ->type_name("FILE");
    cli.add_flag("--show-file", a.show_file, "with --session: print the output file each time it changes");
    cli.add_option("--output-dir", a.output_dir,
                   "with --session: the folder a relative file_name goes to (default: sessions beside the program)")
        ->type_name("DIR");
    cli.set_version_flag("--version", std::string("tessaphon ") + TESSAPHON_VERSION, "print the version and exit");
}

// Empty when the program goes on; otherwise its exit status (0 after --help or --version, 2 for a
// mistake).
std::optional<int> parse(CLI::App& cli, const std::vector<std::string>& args)
{
    std::vector<const char*> argv{"tessaphon"};
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    try {
        cli.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::Success& done) { // --help, --version
        return cli.exit(done);
    } catch (const CLI::ParseError& mistake) {
        cli.exit(mistake);
        return 2;
    }
    return std::nullopt;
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
    CLI::App cli("The test host of the tessaphon player: loads a component and plays a listening session with it"
#ifdef _WIN32
                 ", or opens the player's windows"
#endif
                 ".",
                 "tessaphon");
    describe(cli, a);
    if (std::optional<int> status = parse(cli, args))
        return *status;
#ifndef _WIN32
    if (a.session.empty()) {
        std::fprintf(stderr, "%s", cli.help().c_str());
        return 2;
    }
#endif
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
        // Sessions write into the build tree, never beside the session file among the sources.
        so.output_dir = a.output_dir.empty() ? program_folder() + "/sessions" : a.output_dir;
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

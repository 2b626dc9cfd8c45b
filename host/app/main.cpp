// tessaphon: the test host as a program.
//   tessaphon [--component PATH] [--profile DIR | --no-profile] [--debug-refs] [--session FILE]
//             [--show-file] [--output-dir DIR] [--help] [--version]
// Loads the component (by default every library in the `components` folder beside the program,
// else scribbet.dll / scribbet.so beside it), starts it, runs the session or (without
// one, on Windows) the message loop until the main window closes, shuts down and unloads.
// Natively there are no windows, so without a session there is nothing to do.
#include <CLI/CLI.hpp>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/host_app.h"
#include "core/host_paths.h"
#include "core/host_profile.h"
#include "core/nearest_word.h"
#include "session/session.h"

#ifdef _WIN32
#include <windows.h>

#include "core/win32_text.h"
#include "gui/host_gui.h"
#include "gui/main_window.h"
#endif

namespace {

using namespace tessaphon_host;

struct arguments {
    std::string component;
    std::string profile;
    std::string session;
    std::string output_dir;
    bool no_profile = false;
    bool debug_refs = false;
    bool show_file = false;
};

// Every option, and whether it takes a value, for the check of names before parsing.
struct option_name {
    std::string_view name;
    bool takes_value;
};
constexpr option_name option_names[] = {
    {"--component", true},   {"--profile", true}, {"--no-profile", false},
    {"--debug-refs", false}, {"--session", true}, {"--show-file", false},
    {"--output-dir", true},  {"--help", false},   {"--version", false},
};

void describe(CLI::App& cli, arguments& a)
{
    // A repeated option keeps its last value, and "/..." is a path on every system, as the program
    // always had them.
    cli.allow_windows_style_options(false);
    cli.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    cli.add_option("--component", a.component,
                   "the component to load (default: every library in the components folder beside the "
                   "program, else scribbet beside the program)")
        ->type_name("PATH");
    std::string where;
    std::string kept = default_profile_folder(&where);
#ifdef _WIN32
    std::string profile_default = "default: " + (kept.empty() ? where : kept) + "; with --session: none kept";
#else
    // This build only plays sessions, and a session keeps none unless told.
    std::string profile_default = "default: none kept, as this build only plays sessions";
#endif
    cli.add_option("--profile", a.profile, "folder of the settings files, one per component (" + profile_default + ")")
        ->type_name("DIR");
    cli.add_flag("--no-profile", a.no_profile, "keep no settings: nothing is read or written");
    cli.add_flag("--debug-refs", a.debug_refs,
                 "report every reference across the boundary that was leaked or released too often");
    cli.add_option("--session", a.session, "play a listening session file (see host/session/README.md)")
        ->type_name("FILE");
    cli.add_flag("--show-file", a.show_file, "with --session: print the output file each time it changes");
    cli.add_option("--output-dir", a.output_dir,
                   "with --session: the folder a relative file_name goes to (default: sessions beside the program)")
        ->type_name("DIR");
    // The program's name, then the version a script's %_tessaphon_version% shows.
    cli.set_version_flag("--version", std::string("tessaphon ") + TESSAPHON_VERSION + " (test host)",
                         "print the version and exit");
}

// A mistyped option gets its name and the option meant, not the parser's list of leftovers.
bool option_names_known(const std::vector<std::string>& args)
{
    std::vector<std::string_view> bare;
    for (const option_name& o : option_names)
        bare.push_back(o.name.substr(2));
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        if (arg == "--")
            return true;
        if (arg.size() < 3 || arg.substr(0, 2) != "--")
            continue;
        std::string_view name = arg.substr(0, arg.find('='));
        const option_name* known = nullptr;
        for (const option_name& o : option_names)
            if (o.name == name)
                known = &o;
        if (known != nullptr) {
            if (known->takes_value && name.size() == arg.size())
                ++i; // its value, whatever it looks like
            continue;
        }
        std::string meant = nearest_word(name.substr(2), bare);
        std::fprintf(stderr, "tessaphon: unknown option %.*s%s; tessaphon --help lists the options\n",
                     static_cast<int>(name.size()), name.data(),
                     meant.empty() ? "" : (" (did you mean --" + meant + "?)").c_str());
        return false;
    }
    return true;
}

// Empty when the program goes on; otherwise its exit status (0 after --help or --version, 2 for a
// mistake).
std::optional<int> parse(CLI::App& cli, const std::vector<std::string>& args)
{
    if (!option_names_known(args))
        return 2;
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

// Options that mean something only together with others, and the profile to keep. Empty when the
// program goes on; otherwise its exit status.
std::optional<int> check_combinations(const arguments& a)
{
    auto refuse = [](const char* why) {
        std::fprintf(stderr, "tessaphon: %s; tessaphon --help lists the options\n", why);
        return 2;
    };
    if (a.session.empty() && a.show_file)
        return refuse("--show-file prints the output file of a session: it needs --session FILE");
    if (a.session.empty() && !a.output_dir.empty())
        return refuse("--output-dir is where a session writes: it needs --session FILE");
    if (a.no_profile && !a.profile.empty())
        return refuse("--profile DIR and --no-profile ask for opposite things: give one of them");
    return std::nullopt;
}

// What the program says before the host runs: shown on the console (and in the console window)
// once the host is up.
struct note {
    std::int32_t severity; // as the console's: 2 a warning, lower an information
    std::string text;
};

// A failure that ends the program: on standard error, and, for the windowed host started from a
// desktop where nobody reads that, in a message box too.
void complain(bool windowed, const std::string& text)
{
    std::fprintf(stderr, "tessaphon: %s\n", text.c_str());
#ifdef _WIN32
    if (windowed)
        MessageBoxW(nullptr, widen(text).c_str(), L"tessaphon", MB_OK | MB_ICONERROR);
#else
    (void)windowed;
#endif
}

// The component named, else every library in the components folder, else scribbet beside the
// program. Empty, with the reason in `error`, when there is none.
std::vector<std::string> pick_components(const arguments& a, std::string& error)
{
    if (!a.component.empty())
        return {a.component};
    const std::string folder = program_folder();
    const std::string components = path_in(folder, "components");
    std::vector<std::string> found = components_in(components);
    if (!found.empty())
        return found;
    std::string beside = path_in(folder, std::string("scribbet") + component_suffix());
    std::error_code ec;
    if (std::filesystem::is_regular_file(std::filesystem::u8path(beside), ec))
        return {beside};
    error = "no component to load: " + components + " holds no *" + component_suffix() + " file and there is no " +
            beside + "; copy the component into the components folder or name it with --component PATH";
    return {};
}

// The folder the settings are kept in, "" for none; false (with a message printed) when the
// folder asked for cannot be used.
bool pick_profile(const arguments& a, std::string& profile, std::vector<note>& notes)
{
    profile.clear();
    if (a.no_profile) {
        notes.push_back({0, "no settings are kept (--no-profile)"});
        return true;
    }
    // A session sets what it needs itself; it never reads or changes the user's settings.
    if (a.profile.empty() && !a.session.empty())
        return true;
    bool chosen = !a.profile.empty();
    std::string dir = a.profile;
    if (!chosen) {
        std::string why;
        dir = default_profile_folder(&why);
        if (dir.empty()) {
            notes.push_back({2, "settings will not be kept: " + why + " (choose a folder with --profile DIR)"});
            return true;
        }
    }
    bool made = false;
    std::string error;
    // The default place may need its parents (a fresh ~/.config); a chosen folder may not.
    if (!prepare_profile_folder(dir, !chosen, &made, error)) {
        if (chosen) {
            std::fprintf(stderr, "tessaphon: %s\n", error.c_str());
            return false;
        }
        notes.push_back({2, error + "; settings will not be kept"});
        return true;
    }
    notes.push_back(
        {0, made ? "made the profile folder " + dir + "; settings are kept there" : "settings are kept in " + dir});
    profile = dir;
    return true;
}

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
    if (std::optional<int> status = check_combinations(a))
        return *status;
#ifndef _WIN32
    if (a.session.empty()) {
        std::fprintf(stderr,
                     "tessaphon: this build has no windows, so there is nothing to do without --session FILE\n%s",
                     cli.help().c_str());
        return 2;
    }
#endif
    const bool windowed = a.session.empty();
    std::vector<note> notes;
    std::string profile;
    if (!pick_profile(a, profile, notes))
        return 2;
    std::string error;
    // One player per profile: a second would save over what the first keeps. Held until the host
    // has saved and gone.
    tessaphon_host::profile_lock lock;
    if (!profile.empty() && !lock.take(profile, error)) {
        complain(windowed, error);
        return 1;
    }
    std::vector<std::string> components = pick_components(a, error);
    if (components.empty()) {
        for (const note& n : notes)
            std::printf("tessaphon: %s\n", n.text.c_str());
        complain(windowed, error);
        return 1;
    }

    tessaphon_host::host_options options;
    options.profile_dir = profile;
    options.debug_refs = a.debug_refs;
#ifdef _WIN32
    // Made before the host and gone after it, as the components may ask for it until they unload.
    tessaphon_host::main_window main_window;
#endif
    tessaphon_host::host_app app(options);
#ifdef _WIN32
    // A session runs on its own clock and needs no window; the interactive host does.
    if (windowed && !tessaphon_host::open_main_window(main_window, app)) {
        complain(windowed, "cannot create the main window (is there a display?)");
        return 1;
    }
#endif
    for (const note& n : notes)
        app.console().log(n.severity, n.text);
    // Each library that loads joins; one that does not is said and left out. With none at all
    // there is nothing to run.
    std::vector<std::string> failures;
    for (const std::string& path : components) {
        bool ok = app.loaded() ? app.add_component(path, &error) : app.load(path, &error);
        if (!ok)
            failures.push_back(error);
    }
    if (!app.loaded()) {
        std::string all;
        for (const std::string& f : failures)
            all += (all.empty() ? "" : "\n") + f;
        complain(windowed, all);
        return 1;
    }
    for (const std::string& f : failures)
        app.console().log(3, f + "; the host runs without it");
    int result = 0;
    if (!a.session.empty()) {
        tessaphon_host::session_options so;
        so.show_file = a.show_file;
        // Sessions write into the build tree, never beside the session file among the sources.
        so.output_dir = a.output_dir.empty() ? path_in(program_folder(), "sessions") : a.output_dir;
        result = tessaphon_host::run_session(app, a.session, so);
    } else {
        app.start();
#ifdef _WIN32
        {
            // Menus and the preferences window; gone before the component is shut down.
            tessaphon_host::host_gui gui(app, main_window);
            gui.build_menus();
            gui.build_player();
            main_window.show();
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

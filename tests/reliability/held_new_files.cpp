// The one-step replace against another program that holds every new file it can for a while
// without delete sharing (new_file_holder), as a virus scanner or an indexer does:
//   held_new_files [--writes N] [--gap MS] [--hold MS] [--settle MS]
// The real DLL under the test host writes N texts (1000 by default), one volume change each, with
// the host's message loop run for the gap (10 ms) between them so that the component's retries
// run; then, after the settle time (none by default: the hardest case, the new files of the last
// writes still held), the host quits and unloads it. Printed: the writes asked for, the new files
// the component named (the last serial the other program saw), the new files the other program
// held, the console messages naming a new file, and the files left in the folder. The exit code
// is 0 only when the folder then holds the output file alone.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "core/host_app.h"

namespace fs = std::filesystem;

namespace {

std::string utf8_of(const fs::path& p)
{
    auto u8 = p.u8string();
    return std::string(u8.begin(), u8.end());
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    unsigned long writes = 1000, gap_ms = 10, hold_ms = 30, settle_ms = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::wstring a = argv[i];
        unsigned long value = std::wcstoul(argv[i + 1], nullptr, 10);
        if (a == L"--writes")
            writes = value;
        else if (a == L"--gap")
            gap_ms = value;
        else if (a == L"--hold")
            hold_ms = value;
        else if (a == L"--settle")
            settle_ms = value;
    }
    // Wine hands out the same few process ids run after run, so the folder is named by the clock.
    const fs::path folder = fs::temp_directory_path() / ("scribbet-held-" + std::to_string(GetTickCount64()));
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fs::create_directories(folder);
    const fs::path file = folder / "now playing.txt";

    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    tessaphon_host::host_options options;
    options.echo_console = false;
    tessaphon_host::host_app app(options);
    std::string error;
    if (!app.load(utf8_of(fs::path(self).parent_path() / "scribbet.dll"), &error)) {
        std::fprintf(stderr, "held_new_files: %s\n", error.c_str());
        return 2;
    }
    app.set_component_setting("plugin_on", 1);
    app.set_component_setting("timer_setting", 0);
    app.set_component_setting("file_name", utf8_of(file));
    app.set_component_setting("replace_in_one_step", 1);
    app.set_component_setting("on_vol_chg", 1);
    app.set_component_setting("format_string_new", "%artist% - %title% %_volume%");
    tessaphon_host::track t;
    t.path = "C:\\Music\\held.flac";
    t.length_seconds = 600;
    t.tags = {{"artist", "Held Artist"}, {"title", "Held Title"}};
    app.player().set_playlist({t});

    wchar_t own_id[16];
    std::swprintf(own_id, 16, L"%lx", GetCurrentProcessId());
    test_support::child_process holder(L"new_file_holder.exe", {file.wstring(), own_id, std::to_wstring(hold_ms)});
    if (!holder.started() || holder.read_some_within(10000).rfind("watching", 0) != 0) {
        std::fprintf(stderr, "held_new_files: new_file_holder did not start\n");
        return 2;
    }

    app.start();
    app.player().play(0);
    const ULONGLONG began = GetTickCount64();
    for (unsigned long i = 0; i < writes; ++i) {
        app.player().set_volume(-static_cast<std::int32_t>(i % 100 + 1) * 10);
        app.advance(gap_ms);
    }
    const ULONGLONG wrote_for = GetTickCount64() - began;
    for (unsigned long waited = 0; waited < settle_ms; waited += gap_ms)
        app.advance(gap_ms);
    // Whatever is still held now has only the component's quit left to go.
    app.shutdown();
    app.unload();
    holder.close_input();
    std::string report;
    for (std::string piece; !(piece = holder.read_some()).empty();)
        report += piece;

    std::size_t named = 0;
    for (const tessaphon_host::log_entry& line : app.console().lines())
        if (line.message.find(".~scribbet-") != std::string::npos) {
            ++named;
            std::printf("console: %s\n", line.message.c_str());
        }
    std::vector<std::string> left;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ignored))
        if (e.path().filename() != file.filename())
            left.push_back(utf8_of(e.path().filename()));
    const bool output_there = fs::is_regular_file(file, ignored) && fs::file_size(file, ignored) > 0;

    auto figure = [&](const char* key) {
        std::size_t at = report.find(key);
        return at == std::string::npos ? 0ull : std::strtoull(report.c_str() + at + std::strlen(key), nullptr, 10);
    };
    const unsigned long long held = figure("held="), named_new = figure("last=");
    std::printf("held new files: writes %lu in %llu ms (gap %lu ms, quit %lu ms after), new files named %llu, held by "
                "the other program "
                "%llu (%lu ms each), console messages naming a new file %zu, files left beside the output file %zu\n",
                writes, static_cast<unsigned long long>(wrote_for), gap_ms, settle_ms, named_new, held, hold_ms, named,
                left.size());
    for (const std::string& name : left)
        std::printf("left: %s\n", name.c_str());
    fs::remove_all(folder, ignored);
    const bool ok = left.empty() && output_there && held > 0;
    if (!output_there)
        std::printf("FAILED: the output file is missing or empty\n");
    if (held == 0)
        std::printf("FAILED: the other program held no new file, so nothing was measured\n");
    std::printf("%s\n", ok ? "held new files passed" : "held new files failed");
    return ok ? 0 : 1;
}

// The real DLL under the test host on Windows (Wine): how long an event takes to reach the file,
// and what an unchanged timer tick costs, each beside the same runtime's plain write of the same
// bytes. Figures printed, nothing asserted:
//   scribbet_wine_latency [--events N] [--ticks N] [--folder DIR]
// An event is a metadata edit of the playing track (the component formats and writes at once); its
// latency runs from the host's call until the call returns with the file closed, checked now and
// then by reading the file back. A tick is the time the message loop spends dispatching the
// component's timer message, with "write only if contents will change" on and nothing changed.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <share.h>
#include <string>
#include <vector>

#include "core/host_app.h"
#include "string_text.h"
#include "tessaphon/guids.h"

namespace fs = std::filesystem;

namespace {

double now_us()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) * 1e6 / static_cast<double>(frequency.QuadPart);
}

struct spread {
    double p50 = 0, p99 = 0, max = 0;
};

spread spread_of(std::vector<double> values)
{
    spread s;
    if (values.empty())
        return s;
    std::sort(values.begin(), values.end());
    auto at = [&](double q) { return values[static_cast<std::size_t>(q * static_cast<double>(values.size() - 1))]; };
    s.p50 = at(0.5);
    s.p99 = at(0.99);
    s.max = values.back();
    return s;
}

void print(const char* what, const spread& s, std::size_t count)
{
    std::printf("  %-46s p50 %8.1f us   p99 %8.1f us   max %8.1f us   (%zu)\n", what, s.p50, s.p99, s.max, count);
}

std::string program_folder()
{
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    auto u8 = fs::path(self).parent_path().u8string();
    return std::string(u8.begin(), u8.end());
}

std::string file_text(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The same bytes through the same runtime calls as the component: a shared open, the mark and the
// text, a flush and the close.
void write_plain(const fs::path& path, const std::string& bytes)
{
    FILE* f = _wfsopen(path.c_str(), L"wb", _SH_DENYNO);
    if (f == nullptr)
        return;
    std::fwrite(bytes.data(), 1, 3, f);
    std::fwrite(bytes.data() + 3, 1, bytes.size() - 3, f);
    std::fflush(f);
    std::fclose(f);
}

using bench::string_text;

// A timer that does nothing: its dispatch is what any tick costs before the component's work.
void CALLBACK empty_timer(HWND, UINT, UINT_PTR, DWORD) {}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    int events = 3000;
    int ticks = 150;
    fs::path folder = fs::temp_directory_path() / ("scribbet-latency-" + std::to_string(GetCurrentProcessId()));
    for (int i = 1; i < argc; ++i) {
        std::wstring a = argv[i];
        if (a == L"--events" && i + 1 < argc)
            events = _wtoi(argv[++i]);
        else if (a == L"--ticks" && i + 1 < argc)
            ticks = _wtoi(argv[++i]);
        else if (a == L"--folder" && i + 1 < argc)
            folder = fs::path(argv[++i]);
    }
    fs::create_directories(folder);
    fs::path file = folder / "nowplaying.txt";
    auto file_u8 = file.u8string();

    tessaphon_host::host_options options;
    options.echo_console = false;
    tessaphon_host::host_app app(options);
    std::string error;
    if (!app.load(program_folder() + "\\scribbet.dll", &error)) {
        std::fprintf(stderr, "cannot load the component: %s\n", error.c_str());
        return 1;
    }
    app.set_component_setting("plugin_on", 1);
    app.set_component_setting("file_name", std::string(file_u8.begin(), file_u8.end()));
    app.set_component_setting("file_format", 1);
    app.set_component_setting("append_text", 0);
    app.set_component_setting("timer_setting", 1);
    app.set_component_setting("smart_timer", 1);
    app.set_component_setting("write_timer", 100); // the shortest interval the page allows
    tessaphon_host::track song;
    song.path = "C:\\music\\evening\\01 - Blue in Green.flac";
    song.length_seconds = 1e7;
    song.tags = {{"artist", "Miles Davis"}, {"title", "Blue in Green"}, {"album", "Kind of Blue"}};
    app.set_playlist({song});
    app.start();
    app.play(0);

    std::printf("Under Wine, the real DLL in the test host: %s\n", file.string().c_str());
    std::vector<double> latency, floor, fails;
    std::string last_bytes;
    int mismatches = 0;
    for (int i = 0; i < events; ++i) {
        std::string title = "Blue in Green #" + std::to_string(i);
        // In turn, so that drift falls on both alike.
        if (i % 2 == 0 && !last_bytes.empty()) {
            double t0 = now_us();
            write_plain(file, last_bytes);
            floor.push_back(now_us() - t0);
        }
        double t0 = now_us();
        app.edit_tag(0, "title", title);
        latency.push_back(now_us() - t0);
        if (i % 100 == 0 || last_bytes.empty()) {
            last_bytes = file_text(file);
            if (last_bytes.find(title) == std::string::npos)
                ++mismatches;
        }
        if (i % 2 == 1 && !last_bytes.empty()) {
            double t1 = now_us();
            write_plain(file, last_bytes);
            floor.push_back(now_us() - t1);
        }
    }
    print("event to file (metadata edit, UTF-8)", spread_of(latency), latency.size());
    print("floor: _wfsopen, 2 x fwrite, fflush, fclose", spread_of(floor), floor.size());
    spread l = spread_of(latency), f = spread_of(floor);
    std::printf("  %-46s p50 %.2fx   p99 %.2fx\n", "event / floor", f.p50 > 0 ? l.p50 / f.p50 : 0,
                f.p99 > 0 ? l.p99 / f.p99 : 0);
    if (mismatches != 0)
        std::printf("  the file did not hold the new title %d times\n", mismatches);

    // The fields the component hands the formatter, for the formatter-alone runs below.
    app.keep_extra_fields(true);
    app.edit_tag(0, "title", "Blue in Green");
    app.keep_extra_fields(false);
    std::string fields = app.last_extra_fields();
    fields.append(2, '\0');

    // The unchanged smart tick: the component's timer message as the loop dispatches it.
    std::string before = file_text(file);
    std::vector<double> tick_times, empty_times;
    UINT_PTR empty = SetTimer(nullptr, 0, 100, empty_timer);
    double deadline = now_us() + 20e6;
    while (static_cast<int>(tick_times.size()) < ticks && now_us() < deadline) {
        MSG msg;
        if (!GetMessageW(&msg, nullptr, 0, 0))
            break;
        bool timer = msg.message == WM_TIMER && msg.hwnd == nullptr;
        bool ours = timer && msg.wParam == empty;
        double t0 = now_us();
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        if (timer)
            (ours ? empty_times : tick_times).push_back(now_us() - t0);
    }
    KillTimer(nullptr, empty);
    print("unchanged smart tick (DispatchMessage)", spread_of(tick_times), tick_times.size());
    print("dispatch of an empty timer", spread_of(empty_times), empty_times.size());

    // The host's formatter alone with the same script, for the tick.
    auto* service = app.callback()->enumerate_instances(&tessaphon::playback_service_class, 0);
    auto* playback = static_cast<tessaphon::playback_service*>(service);
    tessaphon::track_handle* track = playback->now_playing();
    std::string script;
    for (const auto& record : tessaphon_host::parse_settings_block(app.save_component_settings()))
        if (record.key == "format_string_new")
            script.assign(record.data.begin(), record.data.end());
    string_text out;
    std::vector<double> formatting;
    for (int i = 0; i < ticks; ++i) {
        double t0 = now_us();
        track->format_title(&out, script.c_str(), fields.c_str());
        formatting.push_back(now_us() - t0);
    }
    track->release();
    playback->release();
    print("the host's format_title alone, same script", spread_of(formatting), formatting.size());
    spread t = spread_of(tick_times), fm = spread_of(formatting);
    std::printf("  %-46s p50 %.2fx\n", "tick / format_title", fm.p50 > 0 ? t.p50 / fm.p50 : 0);
    std::printf("  %-46s %s\n", "file unchanged by the ticks", file_text(file) == before ? "yes" : "NO");

    app.unload();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return 0;
}

// The real DLL under the test host on Windows (Wine), each figure beside what the same runtime
// pays for the same bytes; wall time, the output file where --folder says (./run puts it on the
// memory file system). Figures printed, nothing asserted:
//   scribbet_wine_latency [--events N] [--ticks N] [--folder DIR] [--quick] [--case TEXT] [--component PATH]
// - Updates of titles of 100 B, 10 KB and 1 MB in every encoding, as ratios taken round by round
//   (see paired.h) against the floor: a shared open, one write of the whole file's bytes, a flush
//   and the close. "Copying fmt" has the host's formatter only copy a fixed text, so the component
//   stands alone against the floor; "%title%" rows have the formatter in the reference too.
// - Event to file: a metadata edit of the playing track (the component formats and writes at
//   once), from the host's call until it returns with the file closed, checked now and then by
//   reading the file back.
// - The unchanged smart tick: the time the message loop spends dispatching the component's timer
//   message with "write only if contents will change" on and nothing changed, against the host's
//   formatter alone, warm (called back to back) and cold (called from a timer of the same interval
//   while the component's is off, so it finds the caches as the tick does).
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
#include "core/string_text.h"
#include "host_calls.h"
#include "paired.h"
#include "tessaphon/guids.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t tick_ms = 100; // the shortest interval the page allows
enum encoding : int { ansi = 0, utf8 = 1, utf16 = 2 };
const char* const encoding_names[] = {"ANSI", "UTF-8", "UTF-16"};
const std::size_t text_sizes[] = {100, 10000, 1 << 20};

paired_options timing;
std::string case_filter;

bool wanted(const std::string& name)
{
    return case_filter.empty() || name.find(case_filter) != std::string::npos;
}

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

// What any writer of these bytes pays with this runtime: a shared open, one write of the whole
// file, a flush and the close. How the component splits its writes is its own cost.
void write_plain(const fs::path& path, const std::string& bytes)
{
    FILE* f = _wfsopen(path.c_str(), L"wb", _SH_DENYNO);
    if (f == nullptr)
        return;
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fflush(f);
    std::fclose(f);
}

using tessaphon_host::string_text;

struct wine_host {
    tessaphon_host::host_app* app = nullptr;
    tessaphon::track_handle* track = nullptr;
    tessaphon::menu_command* menu = nullptr;
    fs::path file;
    std::string default_script;

    // Settings change as the host would hand over a stored block.
    void set(const std::string& key, std::int32_t value) { bench::load_setting(*app, key, value); }
    void set(const std::string& key, const std::string& text) { bench::load_setting(*app, key, text); }
    void update() { menu->run_single_command(); }
    // The extra fields the component hands the formatter right now.
    std::string current_fields() { return bench::fields_of_update(*app, menu); }
};

// A full update (the menu command) of a title of `bytes`, against the floor, and with the host's
// formatter in the reference too.
void title_case(wine_host& h, int e, std::size_t bytes)
{
    std::string name = "%title% " + size_label(bytes) + ", " + std::string(encoding_names[e]);
    if (!wanted(name))
        return;
    h.set("file_format", e);
    h.set("format_string_new", "%title%");
    h.app->player().edit_tag(0, "title", make_text(bytes));
    std::string fields = h.current_fields();
    std::string image = file_text(h.file);
    string_text formatted;
    paired_result r = run_paired(
        {
            {"update", [&] { h.update(); }, {}, {}},
            {"floor", [&] { write_plain(h.file, image); }, {}, {}},
            {"formatter", [&] { h.track->format_title(&formatted, "%title%", fields.c_str()); }, {}, {}},
        },
        timing);
    print_row(name + ": update / floor", r, 0, {1});
    print_row(name + ": update / (floor+fmt)", r, 0, {1, 2});
    h.app->player().edit_tag(0, "title", "Blue in Green");
}

// The host's formatter only copies a fixed text: the component alone against the floor.
void copying_case(wine_host& h, int e, std::size_t bytes)
{
    std::string name = "copying fmt " + size_label(bytes) + ", " + std::string(encoding_names[e]);
    if (!wanted(name))
        return;
    h.set("file_format", e);
    std::string text = make_text(bytes);
    bench::copy_fixed_title(*h.app, &text);
    h.update();
    std::string image = file_text(h.file);
    paired_result r = run_paired(
        {
            {"update", [&] { h.update(); }, {}, {}},
            {"floor", [&] { write_plain(h.file, image); }, {}, {}},
        },
        timing);
    print_row(name + ": update / floor", r, 0, {1});
    bench::copy_fixed_title(*h.app, nullptr);
}

// The one-step replace: the same update, the new file made beside the old one and renamed over
// it, against the same floor as the update in place.
void replace_case(wine_host& h)
{
    if (!wanted("replace in one step"))
        return;
    h.set("file_format", utf8);
    h.set("format_string_new", h.default_script);
    h.update();
    std::string image = file_text(h.file);
    paired_result r = run_paired(
        {
            {"replace", [&] { h.update(); }, [&] { h.set("replace_in_one_step", 1); },
             [&] { h.set("replace_in_one_step", 0); }},
            {"in place", [&] { h.update(); }, {}, {}},
            {"floor", [&] { write_plain(h.file, image); }, {}, {}},
        },
        timing);
    print_row("replace in one step, default script: update / floor", r, 0, {2});
    print_row("  the same in place: update / floor", r, 1, {2});
}

void event_latency(wine_host& h, int events)
{
    if (!wanted("event"))
        return;
    h.set("file_format", utf8);
    h.set("format_string_new", h.default_script);
    std::vector<double> latency, floor;
    std::string last_bytes;
    int mismatches = 0;
    for (int i = 0; i < events; ++i) {
        std::string title = "Blue in Green #" + std::to_string(i);
        // In turn, so that drift falls on both alike.
        if (i % 2 == 0 && !last_bytes.empty()) {
            double t0 = now_us();
            write_plain(h.file, last_bytes);
            floor.push_back(now_us() - t0);
        }
        double t0 = now_us();
        h.app->player().edit_tag(0, "title", title);
        latency.push_back(now_us() - t0);
        if (i % 100 == 0 || last_bytes.empty()) {
            last_bytes = file_text(h.file);
            if (last_bytes.find(title) == std::string::npos)
                ++mismatches;
        }
        if (i % 2 == 1 && !last_bytes.empty()) {
            double t1 = now_us();
            write_plain(h.file, last_bytes);
            floor.push_back(now_us() - t1);
        }
    }
    std::printf("\nEvent to file, default script, UTF-8\n");
    print("event to file (metadata edit)", spread_of(latency), latency.size());
    print("floor: _wfsopen, one fwrite, fflush, fclose", spread_of(floor), floor.size());
    spread l = spread_of(latency), f = spread_of(floor);
    std::printf("  %-46s p50 %.2fx   p99 %.2fx\n", "event / floor", f.p50 > 0 ? l.p50 / f.p50 : 0,
                f.p99 > 0 ? l.p99 / f.p99 : 0);
    if (mismatches != 0)
        std::printf("  the file did not hold the new title %d times\n", mismatches);
    h.app->player().edit_tag(0, "title", "Blue in Green");
}

// The formatter run from a timer of its own, as cold as the component's tick finds it.
struct cold_formatter {
    tessaphon::track_handle* track = nullptr;
    const char* script = nullptr;
    const char* fields = nullptr;
    string_text out;
    std::vector<double> times;
};
cold_formatter cold;

void CALLBACK formatter_timer(HWND, UINT, UINT_PTR, DWORD)
{
    double t0 = now_us();
    cold.track->format_title(&cold.out, cold.script, cold.fields);
    cold.times.push_back(now_us() - t0);
}

void smart_tick_case(wine_host& h, const std::string& script, const std::string& label, int ticks)
{
    if (!wanted("smart tick, " + label))
        return;
    h.set("file_format", utf8);
    h.set("format_string_new", script);
    std::string fields = h.current_fields();
    std::string before = file_text(h.file);
    cold.track = h.track;
    cold.script = script.c_str();
    cold.fields = fields.c_str();
    cold.times.clear();
    // The component's timer and the formatter's run one after the other, never side by side: two
    // timers of one interval fire together, and the second one dispatched then finds the
    // formatter's code and data in the caches the first has just filled, which made the tick look
    // several times dearer than the formatter it mostly is.
    std::vector<double> tick_times, formatter_dispatch;
    auto pump = [&](std::vector<double>& times, UINT_PTR only) {
        double deadline = now_us() + 60e6;
        while (static_cast<int>(times.size()) < ticks && now_us() < deadline) {
            MSG msg;
            if (!GetMessageW(&msg, nullptr, 0, 0))
                break;
            bool timer = msg.message == WM_TIMER && msg.hwnd == nullptr;
            double t0 = now_us();
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            if (timer && (only == 0 || msg.wParam == only))
                times.push_back(now_us() - t0);
        }
    };
    pump(tick_times, 0);
    h.set("timer_setting", 0);
    UINT_PTR ours = SetTimer(nullptr, 0, tick_ms, formatter_timer);
    pump(formatter_dispatch, ours);
    KillTimer(nullptr, ours);
    h.set("timer_setting", 1);
    string_text out;
    std::vector<double> warm;
    for (int i = 0; i < ticks; ++i) {
        double t0 = now_us();
        h.track->format_title(&out, script.c_str(), fields.c_str());
        warm.push_back(now_us() - t0);
    }
    std::printf("\nUnchanged smart tick, %s\n", label.c_str());
    print("tick (DispatchMessage)", spread_of(tick_times), tick_times.size());
    print("formatter, cold (from a timer of its own)", spread_of(cold.times), cold.times.size());
    print("  its whole dispatch", spread_of(formatter_dispatch), formatter_dispatch.size());
    print("formatter, warm (back to back)", spread_of(warm), warm.size());
    spread t = spread_of(tick_times), c = spread_of(cold.times), w = spread_of(warm), d = spread_of(formatter_dispatch);
    std::printf("  %-46s p50 %.2fx   goal <= %.2fx\n", "tick / dispatch of the formatter's timer",
                d.p50 > 0 ? t.p50 / d.p50 : 0, goal_of("tick, " + label));
    std::printf("  %-46s p50 %.2fx\n", "tick / cold formatter", c.p50 > 0 ? t.p50 / c.p50 : 0);
    std::printf("  %-46s p50 %.2fx\n", "tick / warm formatter", w.p50 > 0 ? t.p50 / w.p50 : 0);
    std::printf("  %-46s %s\n", "file unchanged by the ticks", file_text(h.file) == before ? "yes" : "NO");
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    int events = 3000;
    int ticks = 150;
    // The processor clock under Wine moves in steps of milliseconds and leaves out the time the
    // system spends on the process's files: wall time, and longer batches.
    timing.batch_ns = 2e7;
    timing.processor_clock = false;
    fs::path folder = fs::temp_directory_path() / ("scribbet-latency-" + std::to_string(GetCurrentProcessId()));
    fs::path component = fs::path(program_folder()) / "scribbet.dll";
    for (int i = 1; i < argc; ++i) {
        std::wstring a = argv[i];
        if (a == L"--events" && i + 1 < argc)
            events = _wtoi(argv[++i]);
        else if (a == L"--ticks" && i + 1 < argc)
            ticks = _wtoi(argv[++i]);
        else if (a == L"--folder" && i + 1 < argc)
            folder = fs::path(argv[++i]);
        else if (a == L"--component" && i + 1 < argc)
            component = fs::path(argv[++i]);
        else if (a == L"--quick")
            timing.rounds = 7;
        else if (a == L"--case" && i + 1 < argc) {
            auto u8 = fs::path(argv[++i]).u8string();
            case_filter.assign(u8.begin(), u8.end());
        }
    }
    fs::create_directories(folder);
    fs::path file = folder / "nowplaying.txt";
    auto file_u8 = file.u8string();

    tessaphon_host::host_options options;
    options.echo_console = false;
    tessaphon_host::host_app app(options);
    std::string error;
    auto component_u8 = component.u8string();
    if (!app.load(std::string(component_u8.begin(), component_u8.end()), &error)) {
        std::fprintf(stderr, "cannot load the component: %s\n", error.c_str());
        return 1;
    }
    app.set_component_setting("plugin_on", 1);
    app.set_component_setting("file_name", std::string(file_u8.begin(), file_u8.end()));
    app.set_component_setting("file_format", utf8);
    app.set_component_setting("append_text", 0);
    app.set_component_setting("timer_setting", 1);
    app.set_component_setting("smart_timer", 1);
    app.set_component_setting("write_timer", static_cast<std::int32_t>(tick_ms));
    tessaphon_host::track song;
    song.path = "C:\\music\\evening\\01 - Blue in Green.flac";
    song.length_seconds = 1e7;
    song.tags = {{"artist", "Miles Davis"}, {"title", "Blue in Green"}, {"album", "Kind of Blue"}};
    app.player().set_playlist({song});
    app.start();
    app.player().play(0);

    wine_host h;
    h.app = &app;
    h.file = file;
    h.menu = app.components().menu_command();
    auto* service = app.services().callback()->enumerate_instances(&tessaphon::playback_service_class, 0);
    auto* playback = static_cast<tessaphon::playback_service*>(service);
    h.track = playback->now_playing();
    for (const auto& record : tessaphon_host::parse_settings_block(app.components().save_settings()))
        if (record.key == "format_string_new")
            h.default_script.assign(record.data.begin(), record.data.end());

    std::printf("Under Wine, the real DLL in the test host: %s\n", file.string().c_str());
    char title[512];
    std::snprintf(title, sizeof title, "Updates (%d rounds, median ratio over rounds; own cost = op - refs)",
                  timing.rounds);
    print_header(title, false);
    for (int e : {utf8, utf16, ansi})
        for (std::size_t bytes : text_sizes)
            copying_case(h, e, bytes);
    for (int e : {utf8, utf16, ansi})
        for (std::size_t bytes : text_sizes)
            title_case(h, e, bytes);
    replace_case(h);
    h.set("file_format", utf8);
    event_latency(h, events);
    smart_tick_case(h, h.default_script, "default script", ticks);
    smart_tick_case(h, "%title%", "%title%", ticks);

    h.track->release();
    playback->release();
    app.unload();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return 0;
}

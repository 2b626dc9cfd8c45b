// What one update costs. The component is loaded into the test host as the player loads it; a
// track plays, the default playing script is formatted by the host, the file is UTF-8 and
// overwritten. Printed after the runs:
//   1. a full update (the menu command: refresh without comparison) against the floor, a plain
//      loop that opens, writes the same bytes and closes the same file (goal: within 1.10x), and
//      against the floor plus the host's formatting of the script;
//   2. a timer tick with "write only if contents will change" on and nothing changed, against the
//      host's format_title alone, and the file system calls per tick (goal: none, and 1.5x);
//   3. heap calls per steady-state update and per settings save (goal: a handful for the save);
//   4. the full update with the file replaced in one step (a new file written beside it and put in
//      its place) against the same floor.
// Beside them, in the table only: the host's formatter on scripts that reach its bounds.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "alloc_count.h"
#include "core/host_app.h"
#include "posix/posix_system.h"
#include "tessaphon/guids.h"
#include "titleformat/titleformat.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t tick_ms = 100;

// Fields as the component hands them for a playing track, for the formatter-alone runs.
const char playing_fields[] =
    "playlist_number=1\0time_elapsed_seconds=12\0time_elapsed=0:12\0time_total_seconds=10000000\0"
    "time_total=16wk 3d 17:46:40\0time_remaining_seconds=9999988\0time_remaining=16wk 3d 17:46:28\0"
    "playlist_total=1\0system_time=14:05:09\0system_date=03/07/24\0playback_order_state=Default\0"
    "stop_after_current_state=0\0volume=0.00 dB\0volume_raw=0\0";

const char default_playing_script[] =
    "//This is the default string. Remember this string uses titleformatting, and $char(13)$char(10) forces a new "
    "line, and also that the quit string doesnt not use titleformatting, it is just normal text. See help for a list "
    "of special fields.\r\n\r\n$if(%_is_paused%,Paused,Now "
    "Playing):$char(13)$char(10)\r\n[%artist%]$char(13)$char(10)\r\n[%title%]$char(13)$char(10)\r\n[%album%]";

// A host-side text for the formatter-alone runs; keeps its capacity between calls.
class string_text final : public tessaphon::text_buffer {
public:
    const char* get_text() override { return text_.c_str(); }
    void append(const char* text, std::uint32_t limit) override { text_.append(text, bounded(text, limit)); }
    void set(const char* text, std::uint32_t limit) override { text_.assign(text, bounded(text, limit)); }
    void truncate(std::uint32_t length) override
    {
        if (length < text_.size())
            text_.resize(length);
    }
    std::uint32_t length() override { return static_cast<std::uint32_t>(text_.size()); }
    void reserve(std::size_t n) { text_.reserve(n); }

private:
    static std::size_t bounded(const char* text, std::uint32_t limit)
    {
        std::size_t n = 0;
        while (text != nullptr && n < limit && text[n] != 0)
            ++n;
        return n;
    }
    std::string text_;
};

// The settings block arrives in pieces; this keeps them without touching the heap.
class counting_writer final : public tessaphon::settings_writer {
public:
    std::uint32_t write(const void* bytes, std::uint32_t count) override
    {
        if (used_ + count <= sizeof buffer_)
            std::copy_n(static_cast<const char*>(bytes), count, buffer_ + used_);
        used_ += count;
        return count;
    }
    void clear() { used_ = 0; }
    std::size_t size() const { return used_; }

private:
    char buffer_[8192];
    std::size_t used_ = 0;
};

fs::path program_folder()
{
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    self[n > 0 ? n : 0] = 0;
    return fs::path(self).parent_path();
}

// One host for every run (the component keeps the host's callback in a global).
struct bench_host {
    bench_host()
    {
        folder = fs::temp_directory_path() / ("scribbet-bench-" + std::to_string(getpid()));
        fs::create_directories(folder);
        file = folder / "nowplaying.txt";
        tessaphon_host::host_options options;
        options.echo_console = false;
        app = std::make_unique<tessaphon_host::host_app>(options);
        std::string error;
        if (!app->load((program_folder() / "scribbet.so").string(), &error)) {
            std::fprintf(stderr, "cannot load the component: %s\n", error.c_str());
            std::exit(1);
        }
        app->set_component_setting("plugin_on", 1);
        app->set_component_setting("file_name", file.string());
        app->set_component_setting("file_format", 1);
        app->set_component_setting("append_text", 0);
        app->set_component_setting("timer_setting", 1);
        app->set_component_setting("smart_timer", 1);
        app->set_component_setting("write_timer", static_cast<std::int32_t>(tick_ms));
        tessaphon_host::track song;
        song.path = "/music/evening/01 - Blue in Green.flac";
        song.length_seconds = 1e7; // never ends while the benchmarks run
        song.tags = {{"artist", "Miles Davis"}, {"title", "Blue in Green"}, {"album", "Kind of Blue"}};
        app->set_playlist({song});
        app->start();
        app->play(0);
        auto* service = app->callback()->enumerate_instances(&tessaphon::playback_service_class, 0);
        playback = static_cast<tessaphon::playback_service*>(service);
        track = playback->now_playing();
    }
    ~bench_host()
    {
        track->release();
        playback->release();
        app->unload();
        app.reset();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    std::unique_ptr<tessaphon_host::host_app> app;
    tessaphon::playback_service* playback = nullptr;
    tessaphon::track_handle* track = nullptr;
    fs::path folder;
    fs::path file;
};

bench_host& host()
{
    static bench_host instance;
    return instance;
}

void full_update(benchmark::State& state)
{
    tessaphon::menu_command* menu = host().app->menu_command();
    for (auto _ : state)
        menu->run_single_command();
}

std::vector<char> file_bytes(const fs::path& path)
{
    std::vector<char> out(fs::file_size(path));
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f != nullptr) {
        out.resize(std::fread(out.data(), 1, out.size(), f));
        std::fclose(f);
    }
    return out;
}

void write_floor(benchmark::State& state)
{
    host().app->menu_command()->run_single_command();
    std::vector<char> bytes = file_bytes(host().file);
    const char* path = host().file.c_str();
    for (auto _ : state) {
        std::FILE* f = std::fopen(path, "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

// The floor plus the host's formatting of the same script: what any writer of this text pays.
void write_floor_formatted(benchmark::State& state)
{
    host().app->menu_command()->run_single_command();
    std::vector<char> bytes = file_bytes(host().file);
    const char* path = host().file.c_str();
    string_text out;
    out.reserve(512);
    tessaphon::track_handle* track = host().track;
    for (auto _ : state) {
        track->format_title(&out, default_playing_script, playing_fields);
        std::FILE* f = std::fopen(path, "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

void smart_tick(benchmark::State& state)
{
    host().app->menu_command()->run_single_command();
    std::uint64_t ticks = 0;
    for (auto _ : state)
        ticks += posix_clock_advance(tick_ms);
    state.counters["ticks_per_iteration"] = static_cast<double>(ticks) / static_cast<double>(state.iterations());
}

void formatter_alone(benchmark::State& state)
{
    string_text out;
    out.reserve(512);
    tessaphon::track_handle* track = host().track;
    for (auto _ : state)
        benchmark::DoNotOptimize(track->format_title(&out, default_playing_script, playing_fields));
}

// The one-step replace: the same update, the new file made beside the old one and renamed over it.
void set_replace_in_one_step(std::int32_t on)
{
    std::vector<std::uint8_t> block =
        tessaphon_host::make_settings_block({{"replace_in_one_step", {static_cast<std::uint8_t>(on), 0, 0, 0}}});
    host().app->link()->load_settings(block.data(), static_cast<std::int32_t>(block.size()));
}

void full_update_replace(benchmark::State& state)
{
    set_replace_in_one_step(1);
    tessaphon::menu_command* menu = host().app->menu_command();
    for (auto _ : state)
        menu->run_single_command();
    set_replace_in_one_step(0);
}

// The host's formatter on scripts that reach its bounds: a million one-byte repeats, a pad of a
// million, and three hundred $replace pairs over a megabyte, which stop when their passes have
// used up the run's work. The seconds per script are what a player's thread would wait for it.
struct no_fields final : tessaphon_host::titleformat::field_source {
    bool lookup(std::string_view, std::string&) const override { return false; }
};

std::string script_at_bounds(std::int64_t which)
{
    if (which == 0)
        return "$repeat(x,1000000)";
    if (which == 1)
        return "$pad(x,1000000,-)";
    std::string script = "$len($replace($repeat(a,1000000)";
    for (int i = 0; i < 300; ++i)
        script += ",a,a";
    return script + "))";
}

void formatter_at_its_bounds(benchmark::State& state)
{
    const std::string script = script_at_bounds(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(tessaphon_host::titleformat::format(script, no_fields()));
    state.SetLabel(script.substr(0, 32));
}

BENCHMARK(full_update);
BENCHMARK(full_update_replace);
BENCHMARK(write_floor);
BENCHMARK(write_floor_formatted);
BENCHMARK(smart_tick);
BENCHMARK(formatter_alone);
BENCHMARK(formatter_at_its_bounds)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// Keeps each run's time per iteration for the figures printed at the end.
class figures_reporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                seconds[run.run_name.function_name] = run.GetAdjustedRealTime();
                cpu_seconds[run.run_name.function_name] = run.GetAdjustedCPUTime();
            }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
    std::map<std::string, double> cpu_seconds;
};

template <class Step> heap_calls heap_calls_per(int rounds, Step step)
{
    for (int i = 0; i < 10; ++i)
        step();
    heap_calls before = heap_calls_now();
    for (int i = 0; i < rounds; ++i)
        step();
    return heap_calls_now() - before;
}

void print_heap(const char* what, const heap_calls& calls, int rounds)
{
    std::printf("  %-44s %6.2f allocations, %6.2f reallocations, %6.2f frees\n", what,
                static_cast<double>(calls.allocations) / rounds, static_cast<double>(calls.reallocations) / rounds,
                static_cast<double>(calls.frees) / rounds);
}

void print_figures(const figures_reporter& reporter)
{
    auto ratio = [](const std::map<std::string, double>& times, const char* a, const char* b) {
        auto x = times.find(a);
        auto y = times.find(b);
        return x != times.end() && y != times.end() && y->second > 0 ? x->second / y->second : 0.0;
    };
    // Wall time is what a listener waits; it is dominated by the file system and varies from run
    // to run, so the processor time is shown beside it.
    std::printf("\nFigures (wall time; processor time in brackets)\n");
    std::printf("  1. full update / write floor:                  %.3fx [%.3fx]  (goal: within 1.10x)\n",
                ratio(reporter.seconds, "full_update", "write_floor"),
                ratio(reporter.cpu_seconds, "full_update", "write_floor"));
    std::printf("     full update / floor with the host's formatting: %.3fx [%.3fx]\n",
                ratio(reporter.seconds, "full_update", "write_floor_formatted"),
                ratio(reporter.cpu_seconds, "full_update", "write_floor_formatted"));
    std::printf("     update with replace in one step / floor:      %.3fx [%.3fx]  (in place: %.3fx [%.3fx])\n",
                ratio(reporter.seconds, "full_update_replace", "write_floor"),
                ratio(reporter.cpu_seconds, "full_update_replace", "write_floor"),
                ratio(reporter.seconds, "full_update", "write_floor"),
                ratio(reporter.cpu_seconds, "full_update", "write_floor"));
    std::printf("  2. smart tick, nothing changed / format_title: %.3fx [%.3fx]  (goal: at most 1.5x)\n",
                ratio(reporter.seconds, "smart_tick", "formatter_alone"),
                ratio(reporter.cpu_seconds, "smart_tick", "formatter_alone"));

    bench_host& h = host();
    const int rounds = 1000;
    std::uint64_t calls_before = posix_file_calls();
    std::uint32_t ticks = 0;
    for (int i = 0; i < rounds; ++i)
        ticks += posix_clock_advance(tick_ms);
    std::printf("     file system calls per smart tick:           %.2f over %u ticks  (goal: 0)\n",
                static_cast<double>(posix_file_calls() - calls_before) / ticks, ticks);

    std::printf("  3. heap calls (whole process: host and component)\n");
    tessaphon::menu_command* menu = h.app->menu_command();
    heap_calls update = heap_calls_per(rounds, [&] { menu->run_single_command(); });
    print_heap("steady-state update", update, rounds);
    string_text out;
    out.reserve(512);
    heap_calls formatting =
        heap_calls_per(rounds, [&] { h.track->format_title(&out, default_playing_script, playing_fields); });
    print_heap("of which the host's format_title alone", formatting, rounds);
    heap_calls tick = heap_calls_per(rounds, [&] { posix_clock_advance(tick_ms); });
    print_heap("smart tick, nothing changed", tick, rounds);
    counting_writer writer;
    heap_calls save = heap_calls_per(rounds, [&] {
        writer.clear();
        h.app->link()->save_settings(&writer);
    });
    print_heap("settings save (component only)", save, rounds);
    std::printf("     settings block: %zu bytes\n", writer.size());
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    host();
    figures_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    print_figures(reporter);
    benchmark::Shutdown();
    return 0;
}

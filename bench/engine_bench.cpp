// What the component costs beyond the write itself. The component is loaded into the test host as
// the player loads it and a track plays. Every figure is a ratio taken round by round (see
// paired.h) against references that any writer of the same text pays:
//   floor      a plain open, one write of the whole file's bytes, flush and close with the same
//              runtime (append mode: the read of the file's first bytes too);
//   formatter  the host's format_title alone, with the same script and the same extra fields;
//   system     for ANSI, the system's UTF-16 to ANSI conversion of the same text.
// The component's own cost is the update minus its references. Run on a memory file system
// (TMPDIR when given, else /dev/shm) and on the build tree's disk. Heap calls per update, per
// tick and per settings save are Google Benchmark runs with a memory manager, so they also land
// in --benchmark_out. Beside them, in Google Benchmark's table only: the host's formatter on scripts
// that reach its bounds. Figures are printed, nothing is asserted.
//
//   scribbet_bench [--quick] [--memory-only] [--heap-only] [--case TEXT] [--component PATH]
//                  [Google Benchmark flags]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "alloc_count.h"
#include "core/host_app.h"
#include "core/string_text.h"
#include "host_calls.h"
#include "paired.h"
#include "platform.h"
#include "tessaphon/guids.h"
#include "titleformat/titleformat.h"
#include "titleformat/utf8.h"
#include "virtual_system/test_interface.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t tick_ms = 100;
enum encoding : int { ansi = 0, utf8 = 1, utf16 = 2 };
const char* const encoding_names[] = {"ANSI", "UTF-8", "UTF-16"};

paired_options timing;
// --case TEXT: only the cases whose name holds TEXT.
std::string case_filter;
// --component PATH: another build of the component, for figures side by side.
std::string component_path;

bool wanted(const std::string& name)
{
    return case_filter.empty() || name.find(case_filter) != std::string::npos;
}

using tessaphon_host::string_text;

// The settings block arrives in pieces; this keeps them without touching the heap.
class counting_writer final : public tessaphon::settings_writer {
public:
    std::uint32_t write(const void* bytes, std::uint32_t count) override
    {
        if (used_ + count <= sizeof buffer_)
            std::memcpy(buffer_ + used_, bytes, count);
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

// UTF-8 to UTF-16 for the references through the host's codec, independent of the component's
// conversion. The benchmark's texts are well-formed; a stray byte would stand for itself.
std::u16string to_utf16(const std::string& text)
{
    std::u16string out;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = tessaphon_host::utf8_char_size(text, i);
        std::uint32_t c = 0;
        tessaphon_host::utf8_code_point(std::string_view(text).substr(i, n), c);
        i += n;
        if (c >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

std::vector<char> file_bytes(const fs::path& path)
{
    std::vector<char> out;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char chunk[65536];
        std::size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
            out.insert(out.end(), chunk, chunk + n);
        std::fclose(f);
    }
    return out;
}

fs::path memory_folder()
{
    const char* tmp = std::getenv("TMPDIR");
    fs::path base = tmp != nullptr && *tmp != 0 ? fs::path(tmp) : fs::path("/dev/shm");
    return base / ("scribbet-bench-" + std::to_string(getpid()));
}

// One host for every run (the component keeps the host's callback in a global).
struct bench_host {
    bench_host()
    {
        tessaphon_host::host_options options;
        options.echo_console = false;
        app = std::make_unique<tessaphon_host::host_app>(options);
        std::string error;
        std::string path = component_path.empty() ? (program_folder() / "scribbet.so").string() : component_path;
        if (!app->load(path, &error)) {
            std::fprintf(stderr, "cannot load the component: %s\n", error.c_str());
            std::exit(1);
        }
        for (const auto& record : tessaphon_host::parse_settings_block(app->components().save_settings()))
            if (record.key == "format_string_new")
                default_script.assign(record.data.begin(), record.data.end());
        // Until a run names its folder, the start-up text goes to the memory file system.
        fs::create_directories(memory_folder());
        app->set_component_setting("file_name", (memory_folder() / "nowplaying.txt").string());
        app->set_component_setting("plugin_on", 1);
        app->set_component_setting("file_format", utf8);
        app->set_component_setting("append_text", 0);
        app->set_component_setting("timer_setting", 1);
        app->set_component_setting("smart_timer", 1);
        app->set_component_setting("write_timer", static_cast<std::int32_t>(tick_ms));
        tessaphon_host::track song;
        song.path = "/music/evening/01 - Blue in Green.flac";
        song.length_seconds = 1e7; // never ends while the benchmarks run
        song.tags = {{"artist", "Miles Davis"}, {"title", "Blue in Green"}, {"album", "Kind of Blue"}};
        app->player().set_playlist({song});
        app->start();
        app->player().play(0);
        auto* service = app->services().callback()->enumerate_instances(&tessaphon::playback_service_class, 0);
        playback = static_cast<tessaphon::playback_service*>(service);
        track = playback->now_playing();
        menu = app->components().menu_command();
    }
    ~bench_host()
    {
        track->release();
        playback->release();
        app->unload();
        app.reset();
    }

    // Settings change as the host would hand over a stored block.
    void set(const std::string& key, std::int32_t value) { bench::load_setting(*app, key, value); }
    void set(const std::string& key, const std::string& text) { bench::load_setting(*app, key, text); }
    void use_file(const fs::path& path)
    {
        file = path;
        set("file_name", path.string());
    }
    void update() { menu->run_single_command(); }
    // Extra output files 2 to 1 + `count`, beside the main file, each with the main file's script
    // and encoding and written in place as it is: each costs the same write again. `on` of them are
    // switched on.
    void set_up_extra_outputs(int count, const fs::path& folder)
    {
        for (int n = 2; n <= 1 + count; ++n) {
            const std::string key = "output" + std::to_string(n) + "_";
            set(key + "file_name", (folder / ("extra-" + std::to_string(n) + ".txt")).string());
            set(key + "file_format", utf8);
            set(key + "replace_in_one_step", 0);
            set(key + "format_string_new", default_script);
        }
    }
    void switch_extra_outputs(int count, int on)
    {
        for (int n = 2; n <= 1 + count; ++n)
            set("output" + std::to_string(n) + "_on", n - 2 < on ? 1 : 0);
    }
    // Every setting back to what the constructor set, the extra outputs gone; the file stays.
    void restore_settings()
    {
        app->components().link()->reset_settings();
        set("file_name", file.string());
        set("plugin_on", 1);
        set("file_format", utf8);
        set("append_text", 0);
        set("timer_setting", 1);
        set("smart_timer", 1);
        set("write_timer", static_cast<std::int32_t>(tick_ms));
    }
    // The extra fields the component hands the formatter right now.
    std::string current_fields() { return bench::fields_of_update(*app, menu); }

    std::unique_ptr<tessaphon_host::host_app> app;
    tessaphon::playback_service* playback = nullptr;
    tessaphon::track_handle* track = nullptr;
    tessaphon::menu_command* menu = nullptr;
    std::string default_script;
    fs::path file;
};

bench_host& host()
{
    static bench_host instance;
    return instance;
}

// --- the references ---------------------------------------------------------------------------

// What the component put into the file: the mark and the text.
std::string written_image()
{
    std::vector<char> bytes = file_bytes(host().file);
    return std::string(bytes.begin(), bytes.end());
}

// Open, one write of the whole file's bytes, flush, close: what any writer of these bytes pays.
// How the component splits its writes is its own cost, not the floor's.
void write_plain(const char* path, const std::string& image)
{
    std::FILE* f = std::fopen(path, "wb");
    if (!image.empty())
        std::fwrite(image.data(), 1, image.size(), f);
    std::fflush(f);
    std::fclose(f);
}

// Append mode: the first bytes read, then the separator and the text added.
void append_plain(const char* path, const std::string& separator, const std::string& body)
{
    unsigned char head[4];
    if (std::FILE* f = std::fopen(path, "rb")) {
        benchmark::DoNotOptimize(std::fread(head, 1, sizeof head, f));
        std::fclose(f);
    }
    std::FILE* f = std::fopen(path, "ab");
    std::fwrite(separator.data(), 1, separator.size(), f);
    std::fwrite(body.data(), 1, body.size(), f);
    std::fflush(f);
    std::fclose(f);
}

// --- printing ---------------------------------------------------------------------------------

// --- the cases --------------------------------------------------------------------------------

const std::size_t text_sizes[] = {100, 10000, 1 << 20};

// A full update (the menu command: formatted and written without comparison) of a title of
// `bytes` through `script`, against the floor and the host's formatter of the same.
void update_case(int e, const std::string& script, const std::string& label, std::size_t title_bytes)
{
    std::string name = label + ", " + encoding_names[e];
    if (!wanted(name))
        return;
    bench_host& h = host();
    h.set("file_format", e);
    h.set("format_string_new", script);
    if (title_bytes > 0)
        h.app->player().edit_tag(0, "title", make_text(title_bytes));
    std::string fields = h.current_fields();
    std::string image = written_image();
    string_text formatted;
    h.track->format_title(&formatted, script.c_str(), fields.c_str());
    std::u16string units = to_utf16(formatted.text);
    std::vector<char> ansi_out(formatted.text.size() + 1);
    const char* path = h.file.c_str();

    std::vector<timed_step> steps = {
        {"update", [&] { h.update(); }, {}, {}},
        {"floor", [&] { write_plain(path, image); }, {}, {}},
        {"formatter", [&] { h.track->format_title(&formatted, script.c_str(), fields.c_str()); }, {}, {}},
    };
    if (e == ansi)
        steps.push_back({"system conversion",
                         [&] {
                             benchmark::DoNotOptimize(
                                 platform::wide_to_ansi(units.data(), static_cast<int>(units.size()), ansi_out.data(),
                                                        static_cast<int>(ansi_out.size())));
                         },
                         {},
                         {}});
    paired_result r = run_paired(steps, timing);
    if (e == ansi) {
        print_row(name + ": update / (floor+fmt+system)", r, 0, {1, 2, 3});
    } else {
        print_row(name + ": update / (floor+fmt)", r, 0, {1, 2});
    }
    print_row(name + ": update / floor", r, 0, {1});
    h.app->player().edit_tag(0, "title", "Blue in Green");
}

// The one-step replace: the same update, the new file made beside the old one and renamed over
// it, against the same floor as the update in place.
void replace_case()
{
    if (!wanted("replace in one step"))
        return;
    bench_host& h = host();
    h.set("file_format", utf8);
    h.set("format_string_new", h.default_script);
    h.update();
    std::string image = written_image();
    const char* path = h.file.c_str();
    paired_result r = run_paired(
        {
            {"replace", [&] { h.update(); }, [&] { h.set("replace_in_one_step", 1); },
             [&] { h.set("replace_in_one_step", 0); }},
            {"in place", [&] { h.update(); }, {}, {}},
            {"floor", [&] { write_plain(path, image); }, {}, {}},
        },
        timing);
    print_row("replace in one step, default script: update / floor", r, 0, {2});
    print_row("  the same in place: update / floor", r, 1, {2});
}

// The host's formatter only copies a fixed text, so the component stands alone against the floor.
void copying_case(int e, std::size_t bytes)
{
    std::string name = "copying fmt " + size_label(bytes) + ", " + encoding_names[e];
    if (!wanted(name))
        return;
    bench_host& h = host();
    h.set("file_format", e);
    std::string text = make_text(bytes);
    bench::copy_fixed_title(*h.app, &text);
    h.update();
    std::string image = written_image();
    const char* path = h.file.c_str();
    paired_result r = run_paired(
        {
            {"update", [&] { h.update(); }, {}, {}},
            {"floor", [&] { write_plain(path, image); }, {}, {}},
        },
        timing);
    print_row(name + ": update / floor", r, 0, {1});
    bench::copy_fixed_title(*h.app, nullptr);
}

// Extra output files: an update with 1 and with 4 of them on, each file written as the main one
// is, against as many plain writes of the same bytes. Each should cost one more update and no
// more, so the ratio over the floors stays where the main file alone has it (goal: within 1.1x).
void extra_outputs_case(const fs::path& folder)
{
    if (!wanted("extra outputs"))
        return;
    bench_host& h = host();
    h.set("file_format", utf8);
    h.set("format_string_new", h.default_script);
    h.set_up_extra_outputs(4, folder);
    h.switch_extra_outputs(4, 0);
    h.update();
    std::string image = written_image();
    const char* path = h.file.c_str();
    auto on = [&h](int count) { return [&h, count] { h.switch_extra_outputs(4, count); }; };
    paired_result r = run_paired(
        {
            {"main file alone", [&] { h.update(); }, on(0), {}},
            {"1 extra output", [&] { h.update(); }, on(1), {}},
            {"4 extra outputs", [&] { h.update(); }, on(4), {}},
            {"floor", [&] { write_plain(path, image); }, {}, {}},
        },
        timing);
    print_row("extra outputs, default script: main file alone / floor", r, 0, {3});
    print_row("  main + 1 extra: update / 2 floors", r, 1, {3, 3});
    print_row("  main + 4 extra: update / 5 floors", r, 2, {3, 3, 3, 3, 3});
    const double alone = r.ratio(0, {3}).median;
    std::printf("  %-42s %.3f (1 extra) and %.3f (4 extra); goal within 1.1\n", "  ratio over the main file alone's",
                alone > 0 ? r.ratio(1, {3, 3}).median / alone : 0.0,
                alone > 0 ? r.ratio(2, {3, 3, 3, 3, 3}).median / alone : 0.0);
    h.restore_settings();
}

// A timer tick with "write only if contents will change" on and nothing changed, against the
// host's formatter alone. Natively the tick is the virtual clock moving on by one interval.
void smart_tick_case(const std::string& script, const std::string& label)
{
    if (!wanted("smart tick, " + label))
        return;
    bench_host& h = host();
    h.set("file_format", utf8);
    h.set("format_string_new", script);
    std::string fields = h.current_fields();
    string_text formatted;
    std::uint64_t calls_before = posix_file_calls();
    std::uint32_t ticks = 0;
    for (int i = 0; i < 100; ++i)
        ticks += posix_clock_advance(tick_ms);
    double file_calls = static_cast<double>(posix_file_calls() - calls_before) / (ticks > 0 ? ticks : 1);
    paired_result r = run_paired(
        {
            {"tick", [&] { posix_clock_advance(tick_ms); }, {}, {}},
            {"formatter", [&] { h.track->format_title(&formatted, script.c_str(), fields.c_str()); }, {}, {}},
        },
        timing);
    print_row("smart tick, " + label + ": tick / fmt", r, 0, {1});
    std::printf("  %-42s %.2f per tick over %u ticks\n", "  file system calls", file_calls, ticks);
}

// Append mode: 100 bytes of text after files of three sizes; each file is put back to its size
// (and its place) before each batch, outside the timing.
void append_case(const fs::path& folder)
{
    if (!wanted("append"))
        return;
    bench_host& h = host();
    h.set("file_format", utf8);
    h.set("format_string_new", "%title%");
    std::string text = make_text(100);
    h.app->player().edit_tag(0, "title", text);
    h.set("append_text", 1);
    const std::size_t sizes[] = {1000, 1 << 20, 100 << 20};
    std::string line = "\xEF\xBB\xBF";
    std::vector<fs::path> stores;
    for (std::size_t size : sizes) {
        fs::path store = folder / ("append-" + std::to_string(size) + ".txt");
        std::FILE* f = std::fopen(store.c_str(), "wb");
        std::string chunk;
        while (chunk.size() < 65536)
            chunk += text + "\r\n";
        std::fwrite("\xEF\xBB\xBF", 1, 3, f);
        for (std::size_t done = 3; done < size; done += chunk.size())
            std::fwrite(chunk.data(), 1, std::min(chunk.size(), size - done), f);
        std::fclose(f);
        stores.push_back(store);
    }
    const char* path = h.file.c_str();
    std::vector<timed_step> steps;
    for (std::size_t i = 0; i < 3; ++i) {
        const fs::path store = stores[i];
        const std::size_t size = sizes[i];
        auto in = [store, size, path] {
            fs::rename(store, path);
            fs::resize_file(path, size);
        };
        auto out = [store, path] { fs::rename(path, store); };
        steps.push_back({"append " + size_label(size), [&] { h.update(); }, in, out});
        steps.push_back({"floor " + size_label(size), [&, path] { append_plain(path, "\r\n", text); }, in, out});
    }
    paired_result r = run_paired(steps, timing);
    for (std::size_t i = 0; i < 3; ++i)
        print_row("append 100 B into " + size_label(sizes[i]) + ": update / floor", r, static_cast<int>(2 * i),
                  {static_cast<int>(2 * i + 1)});
    print_row("append into 100 MB / into 1 KB (update)", r, 4, {0}, false);
    print_row("append into 100 MB / into 1 KB (floor)", r, 5, {1}, false);
    h.set("append_text", 0);
    h.app->player().edit_tag(0, "title", "Blue in Green");
    for (const auto& store : stores)
        fs::remove(store);
}

void run_suite(const fs::path& folder, const char* what)
{
    fs::create_directories(folder);
    bench_host& h = host();
    h.use_file(folder / "nowplaying.txt");
    char title[512];
    std::snprintf(title, sizeof title, "%s: %s (%d rounds, median ratio over rounds; own cost = op - refs)", what,
                  folder.c_str(), timing.rounds);
    print_header(title);
    for (int e : {utf8, utf16, ansi})
        for (std::size_t bytes : text_sizes)
            update_case(e, "%title%", "%title% " + size_label(bytes), bytes);
    for (int e : {utf8, utf16, ansi})
        update_case(e, h.default_script, "default script", 0);
    replace_case();
    for (int e : {utf8, utf16, ansi})
        for (std::size_t bytes : text_sizes)
            copying_case(e, bytes);
    smart_tick_case(h.default_script, "default script");
    smart_tick_case("%title%", "%title%");
    append_case(folder);
    extra_outputs_case(folder);
    h.set("format_string_new", h.default_script);
    h.set("file_format", utf8);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

// --- heap calls, through Google Benchmark's memory manager ------------------------------------

// Counts from the start of the timed loop: what a benchmark sets up before it does not count.
class heap_manager final : public benchmark::MemoryManager {
public:
    void Start() override { from_ = heap_calls_now(); }
    void Stop(Result& result) override
    {
        heap_calls used = heap_calls_now() - from_;
        result.num_allocs = static_cast<std::int64_t>(used.allocations + used.reallocations);
        result.max_bytes_used = 0;
    }
    void Stop(Result* result) override { Stop(*result); }
    void loop_begins() { from_ = heap_calls_now(); }

private:
    heap_calls from_;
};

heap_manager memory;

template <class Step> void count_heap(benchmark::State& state, Step step)
{
    for (int i = 0; i < 10; ++i)
        step(); // steady state first
    memory.loop_begins();
    heap_calls before = heap_calls_now();
    std::uint64_t seam_before = posix_heap_requests();
    for (auto _ : state)
        step();
    heap_calls used = heap_calls_now() - before;
    std::uint64_t seam_used = posix_heap_requests() - seam_before;
    auto per = [&](std::uint64_t n) { return static_cast<double>(n) / static_cast<double>(state.iterations()); };
    state.counters["allocations"] = per(used.allocations);
    state.counters["reallocations"] = per(used.reallocations);
    state.counters["frees"] = per(used.frees);
    state.counters["bytes"] = per(used.bytes);
    // The component's own share: every one of its heap requests goes through the seam.
    state.counters["component_requests"] = per(seam_used);
}

// range(1): 0 for the default script, else a title of that many bytes that the host's formatter
// only copies, so that what grows with the text is the component's.
void heap_update(benchmark::State& state)
{
    host().set("file_format", static_cast<std::int32_t>(state.range(0)));
    host().set("format_string_new", host().default_script);
    std::string text = make_text(static_cast<std::size_t>(state.range(1)));
    bench::copy_fixed_title(*host().app, state.range(1) == 0 ? nullptr : &text);
    count_heap(state, [] { host().update(); });
    bench::copy_fixed_title(*host().app, nullptr);
}

// range(0): 0 for the default script, 1 for %title%; range(1): a title of that many bytes through
// %title% instead (the host's formatter then makes the text it hands over).
void heap_smart_tick(benchmark::State& state)
{
    host().set("file_format", utf8);
    host().set("format_string_new", state.range(0) == 0 ? host().default_script : std::string("%title%"));
    if (state.range(1) > 0)
        host().app->player().edit_tag(0, "title", make_text(static_cast<std::size_t>(state.range(1))));
    host().update();
    count_heap(state, [] { posix_clock_advance(tick_ms); });
    host().app->player().edit_tag(0, "title", "Blue in Green");
}

// range(0) extra output files on beside the main file, each with the default script: what an
// update allocates must not grow with them once they are warm.
void heap_update_extra_outputs(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    host().set("file_format", utf8);
    host().set("format_string_new", host().default_script);
    host().set_up_extra_outputs(count, host().file.parent_path());
    count_heap(state, [] { host().update(); });
    host().restore_settings();
}

void heap_settings_save(benchmark::State& state)
{
    counting_writer writer;
    count_heap(state, [&] {
        writer.clear();
        host().app->components().link()->save_settings(&writer);
    });
    state.counters["block_bytes"] = static_cast<double>(writer.size());
}

void heap_formatter_alone(benchmark::State& state)
{
    std::string fields = host().current_fields();
    string_text out;
    count_heap(state, [&] { host().track->format_title(&out, host().default_script.c_str(), fields.c_str()); });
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

BENCHMARK(heap_update)
    ->ArgNames({"file_format", "copied_title_bytes"})
    ->ArgsProduct({{ansi, utf8, utf16}, {0, 100, 10000, 1 << 20}});
BENCHMARK(heap_formatter_alone);
BENCHMARK(heap_smart_tick)
    ->ArgNames({"title_script", "title_bytes"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 100})
    ->Args({1, 10000})
    ->Args({1, 1 << 20});
BENCHMARK(heap_update_extra_outputs)->ArgName("extra_outputs")->Arg(0)->Arg(1)->Arg(4);
BENCHMARK(heap_settings_save);
BENCHMARK(formatter_at_its_bounds)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    bool memory_only = false;
    bool paired = true;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0)
            timing.rounds = 7;
        else if (std::strcmp(argv[i], "--memory-only") == 0)
            memory_only = true;
        else if (std::strcmp(argv[i], "--heap-only") == 0)
            paired = false;
        else if (std::strcmp(argv[i], "--case") == 0 && i + 1 < argc)
            case_filter = argv[++i];
        else if (std::strcmp(argv[i], "--component") == 0 && i + 1 < argc)
            component_path = argv[++i];
        else
            rest.push_back(argv[i]);
    }
    int rest_count = static_cast<int>(rest.size());
    benchmark::Initialize(&rest_count, rest.data());
    if (benchmark::ReportUnrecognizedArguments(rest_count, rest.data()))
        return 1;
    host();
    if (paired)
        run_suite(memory_folder(), "Memory file system");
    if (paired && !memory_only)
        run_suite(program_folder().parent_path() / ("bench-disk-" + std::to_string(getpid())), "Build tree's disk");

    std::printf("\nHeap calls per iteration (whole process: host and component; the formatter alone for "
                "comparison)\n");
    fs::path folder = memory_folder();
    fs::create_directories(folder);
    host().use_file(folder / "nowplaying.txt");
    benchmark::RegisterMemoryManager(&memory);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::RegisterMemoryManager(nullptr);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    benchmark::Shutdown();
    return 0;
}

// The component under the test host for a long time, with the update timer at its shortest
// interval and two other processes reading the output file the whole time:
//   soak [--seconds N] [--interval MS] [--settle MS] [--file PATH]
// The run goes through phases that switch the write mode, the encoding, "write only if contents
// will change" and the one-step replace through the host's settings block, while the player plays,
// pauses, skips and stops (and, in some phases, has its volume turned many times a second, so
// that the text changes faster than the timer writes). Two other processes read the file the
// whole time: one opens it with CreateFile sharing everything, one loops on the C runtime's
// fopen/fread/fclose as most widgets do; in one phase both keep the file open 50 ms at every read.
// Each phase ends with the player paused for the settle time (2.5 s by default), so that its last
// text stays. Printed: timer ticks, writes, the process's memory and handle counts at the start,
// after the first phase and at the end, and per phase and reader what it saw: changed snapshots,
// and how many of them were empty, missing (the open failed), torn or mixed, and when the reader
// first showed the phase's last text, counted from the pause (in time when within 2 s, as long as a
// held file's new text may wait). The exit code is 0 only when the CreateFile reader never saw a torn mark,
// saw no mixed file in a phase that appends or replaces the file in one step, saw no missing file
// in a phase that replaces the file in one step and no empty one in such a phase unless its
// readers hold the file, both readers showed every phase's last text in time (when the settle time
// lets them), the timer ticked, the file was written, and handles and memory stayed flat from the
// first phase to the end. The fopen reader's figures are printed, not judged.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "child_process.h"
#include "core/host_app.h"
#include "process_figures.h"
#include "redirect_import.h"
#include "snapshot_check.h"
#include "test_support.h"

namespace fs = std::filesystem;
using test_support::file_bytes;
using test_support::redirect_import;

namespace {

struct phase {
    const char* name;
    std::int32_t append;
    std::int32_t file_format;
    std::int32_t smart_timer;
    std::int32_t replace_in_one_step;
    // Volume changes per 250 ms step, each one a write of a new text.
    int volume_changes;
    // How long the readers keep the file open at every read.
    int hold_ms;
};

// Ends as it began, so that the first and last measurements see the same work.
const phase phases[] = {
    {"overwrite, UTF-8", 0, 1, 0, 0, 0, 0},
    {"overwrite, UTF-8, only on change", 0, 1, 1, 0, 0, 0},
    {"append, UTF-8", 1, 1, 0, 0, 0, 0},
    {"overwrite, UTF-16LE", 0, 2, 0, 0, 0, 0},
    {"append, UTF-16LE, only on change", 1, 2, 1, 0, 0, 0},
    {"overwrite, ANSI", 0, 0, 0, 0, 0, 0},
    {"append, ANSI", 1, 0, 0, 0, 0, 0},
    {"overwrite, UTF-8, fast changes", 0, 1, 0, 0, 20, 0},
    {"overwrite, UTF-8, fast changes, replace in one step", 0, 1, 0, 1, 20, 0},
    {"overwrite, UTF-16LE, fast changes, replace in one step", 0, 2, 0, 1, 20, 0},
    {"overwrite, ANSI, fast changes, replace in one step", 0, 0, 0, 1, 20, 0},
    {"overwrite, UTF-8 without a mark, fast changes, replace in one step", 0, 3, 0, 1, 20, 0},
    {"overwrite, UTF-8, fast changes, replace in one step, readers hold 50 ms", 0, 1, 0, 1, 20, 50},
    {"overwrite, UTF-8 again", 0, 1, 0, 0, 0, 0},
};
// A held file's new text may wait this long before it is written in place.
constexpr std::uint64_t last_text_bound_ms = 2000;
constexpr int phase_count = sizeof phases / sizeof phases[0];

// The component's settings a phase sets, each from its column of the table above: the first
// phase's go into the host's store before the start, each later phase's arrive in one settings
// block, as when the host loads a profile.
struct phase_setting {
    const char* key;
    std::int32_t phase::*value;
};
const phase_setting phase_settings[] = {
    {"append_text", &phase::append},
    {"file_format", &phase::file_format},
    {"smart_timer", &phase::smart_timer},
    {"replace_in_one_step", &phase::replace_in_one_step},
};

std::vector<std::uint8_t> settings_block_of(const phase& ph)
{
    std::vector<tessaphon_host::settings_record> records;
    for (const phase_setting& s : phase_settings) {
        auto value = static_cast<std::uint32_t>(ph.*s.value);
        records.push_back({s.key,
                           {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)}});
    }
    return tessaphon_host::make_settings_block(records);
}

// Timer messages the host's loop takes off the queue: the component's thread timer has no window.
std::uint64_t timer_ticks = 0;
LRESULT CALLBACK count_ticks(int code, WPARAM removed, LPARAM message)
{
    auto* msg = reinterpret_cast<MSG*>(message);
    if (code == HC_ACTION && removed == PM_REMOVE && msg->message == WM_TIMER && msg->hwnd == nullptr)
        ++timer_ticks;
    return CallNextHookEx(nullptr, code, removed, message);
}

// Writes, counted where the component opens the file: its imports of the runtime's shared opens
// are pointed at wrappers that count every open for writing that succeeds.
using wide_open_fn = FILE*(__cdecl*)(const wchar_t*, const wchar_t*, int);
using ansi_open_fn = FILE*(__cdecl*)(const char*, const char*, int);
wide_open_fn real_wfsopen = nullptr;
ansi_open_fn real_fsopen = nullptr;
std::uint64_t write_opens = 0;

FILE* __cdecl counting_wfsopen(const wchar_t* name, const wchar_t* mode, int share)
{
    FILE* f = real_wfsopen(name, mode, share);
    if (f != nullptr && mode != nullptr && (mode[0] == L'w' || mode[0] == L'a'))
        ++write_opens;
    return f;
}

FILE* __cdecl counting_fsopen(const char* name, const char* mode, int share)
{
    FILE* f = real_fsopen(name, mode, share);
    if (f != nullptr && mode != nullptr && (mode[0] == 'w' || mode[0] == 'a'))
        ++write_opens;
    return f;
}

// A write that replaces the file in one step opens no stream by name: it creates the new file
// beside the old one (the only creation that must find nothing there), counted here. A write that
// had to fall back to writing in place is counted twice.
using create_file_fn = HANDLE(WINAPI*)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
create_file_fn real_create_file = nullptr;

HANDLE WINAPI counting_create_file(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                   DWORD disposition, DWORD flags, HANDLE model)
{
    HANDLE h = real_create_file(name, access, share, security, disposition, flags, model);
    if (h != INVALID_HANDLE_VALUE && disposition == CREATE_NEW)
        ++write_opens;
    return h;
}

// What the component wrote, stream by stream: the bytes of the last stream it closed after writing
// are its last text, whether that stream was the file itself or a new file waiting beside it.
using fwrite_fn = size_t(__cdecl*)(const void*, size_t, size_t, FILE*);
using fclose_fn = int(__cdecl*)(FILE*);
fwrite_fn real_fwrite = nullptr;
fclose_fn real_fclose = nullptr;
std::map<FILE*, soak::bytes> open_writes;
soak::bytes last_written;

size_t __cdecl recording_fwrite(const void* data, size_t size, size_t count, FILE* stream)
{
    size_t done = real_fwrite(data, size, count, stream);
    const auto* from = static_cast<const unsigned char*>(data);
    open_writes[stream].insert(open_writes[stream].end(), from, from + done * size);
    return done;
}

int __cdecl recording_fclose(FILE* stream)
{
    auto it = open_writes.find(stream);
    if (it != open_writes.end()) {
        if (!it->second.empty())
            last_written = std::move(it->second);
        open_writes.erase(it);
    }
    return real_fclose(stream);
}

std::string program_folder()
{
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    auto u8 = fs::path(self).parent_path().u8string();
    return std::string(u8.begin(), u8.end());
}

// Separators in the bytes from `from` on, in the file's encoding: one per appended entry after the
// first.
std::uint64_t separators_after(const std::vector<unsigned char>& file, std::size_t from, std::int32_t encoding)
{
    std::uint64_t n = 0;
    if (encoding == 2) {
        for (std::size_t i = from; i + 3 < file.size(); i += 2)
            if (file[i] == '\r' && file[i + 1] == 0 && file[i + 2] == '\n' && file[i + 3] == 0)
                ++n;
    } else {
        for (std::size_t i = from; i + 1 < file.size(); ++i)
            if (file[i] == '\r' && file[i + 1] == '\n')
                ++n;
    }
    return n;
}

// The reader process, fed through a pipe it watches: closing the pipe ends it.
class reader {
public:
    reader(const fs::path& file, const wchar_t* how) : child_(L"soak_reader.exe", {file.wstring(), how})
    {
        started_ = child_.started() && child_.read_some_within(10000).rfind("reading", 0) == 0;
    }

    bool started() const { return started_; }
    // Ends a phase: the reader answers with the figures of the phase just ended (nothing when it
    // does not answer within a few seconds, so a stuck reader cannot hold the soak up).
    // "hold=N" asks every read of the next phase to keep the file open N ms.
    std::string end_phase(const std::string& next)
    {
        if (!child_.write_input(next + "\n"))
            return {};
        while (pending_.find('\n') == std::string::npos) {
            std::string piece = child_.read_some_within(10000);
            if (piece.empty())
                return {};
            pending_ += piece;
        }
        std::string line = pending_.substr(0, pending_.find('\n'));
        pending_.erase(0, line.size() + 1);
        return line;
    }
    // Stops it and returns its report.
    std::string finish()
    {
        child_.close_input();
        std::string report = pending_;
        for (std::string piece; !(piece = child_.read_some()).empty();)
            report += piece;
        return report;
    }

private:
    test_support::child_process child_;
    bool started_ = false;
    std::string pending_;
};

std::uint64_t figure(const std::string& report, const char* name)
{
    std::string key = std::string(name) + "=";
    std::size_t at = report.find(key);
    return at == std::string::npos ? ~0ull : std::strtoull(report.c_str() + at + key.size(), nullptr, 10);
}

void print_figures(const char* when, const reliability::process_figures& f, std::uint64_t ticks)
{
    std::printf("%-14s ticks %7llu  working set %7.1f MB  heap %9llu bytes in %6llu blocks  handles %5u\n", when,
                static_cast<unsigned long long>(ticks), static_cast<double>(f.resident_bytes) / 1048576.0,
                static_cast<unsigned long long>(f.heap_bytes), static_cast<unsigned long long>(f.heap_blocks),
                f.handles);
}

tessaphon_host::track make_track(int n)
{
    // Only characters the reader knows, with some from each range of the code page.
    static const char* const titles[] = {"Caf\xC3\xA9 au lait", "Zo\xC3\xAB", "Price: 5 \xE2\x82\xAC", "Plain ASCII"};
    tessaphon_host::track t;
    t.path = "C:\\Music\\track" + std::to_string(n) + ".flac";
    t.length_seconds = 17 + n * 3;
    t.tags = {{"artist", "Soak Artist " + std::to_string(n)}, {"title", titles[n % 4]}, {"album", "Long Run"}};
    return t;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    // Unbuffered, so that a run ended from outside still shows how far it came.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    double seconds = 600;
    std::uint32_t interval = 100;
    std::uint32_t settle_ms = 2500;
    fs::path file = fs::temp_directory_path() / ("scribbet-soak-" + std::to_string(GetTickCount64()) + ".txt");
    for (int i = 1; i + 1 < argc; i += 2) {
        std::wstring a = argv[i];
        if (a == L"--seconds")
            seconds = std::wcstod(argv[i + 1], nullptr);
        else if (a == L"--interval")
            interval = static_cast<std::uint32_t>(std::wcstoul(argv[i + 1], nullptr, 10));
        else if (a == L"--settle")
            settle_ms = static_cast<std::uint32_t>(std::wcstoul(argv[i + 1], nullptr, 10));
        else if (a == L"--file")
            file = argv[i + 1];
    }
    std::error_code ignored;
    fs::remove(file, ignored);
    auto file_u8 = file.u8string();
    const std::string file_name(file_u8.begin(), file_u8.end());

    tessaphon_host::host_options options;
    options.echo_console = false;
    tessaphon_host::host_app app(options);
    std::string error;
    if (!app.load(program_folder() + "\\scribbet.dll", &error)) {
        std::fprintf(stderr, "soak: %s\n", error.c_str());
        return 2;
    }
    if (HMODULE component = GetModuleHandleW(L"scribbet.dll")) {
        redirect_import(component, "_wfsopen", reinterpret_cast<void*>(counting_wfsopen),
                        reinterpret_cast<void**>(&real_wfsopen));
        redirect_import(component, "_fsopen", reinterpret_cast<void*>(counting_fsopen),
                        reinterpret_cast<void**>(&real_fsopen));
        redirect_import(component, "CreateFileW", reinterpret_cast<void*>(counting_create_file),
                        reinterpret_cast<void**>(&real_create_file));
        redirect_import(component, "fwrite", reinterpret_cast<void*>(recording_fwrite),
                        reinterpret_cast<void**>(&real_fwrite));
        redirect_import(component, "fclose", reinterpret_cast<void*>(recording_fclose),
                        reinterpret_cast<void**>(&real_fclose));
    }
    if (real_wfsopen == nullptr || real_fsopen == nullptr || real_create_file == nullptr || real_fwrite == nullptr ||
        real_fclose == nullptr) {
        std::fprintf(stderr, "soak: the component's file opens were not found\n");
        return 2;
    }
    app.set_component_setting("plugin_on", 1);
    app.set_component_setting("timer_setting", 1);
    app.set_component_setting("write_timer", static_cast<std::int32_t>(interval));
    app.set_component_setting("file_name", file_name);
    for (const phase_setting& s : phase_settings)
        app.set_component_setting(s.key, phases[0].*s.value);
    app.set_component_setting("on_vol_chg", 1);
    app.set_component_setting("format_string_new",
                              "$if(%_is_paused%,Paused,Playing): %artist% - %title% [%_time_elapsed%/%_time_total%] "
                              "%_volume%");
    app.set_component_setting("stopped_string", "Stopped (%_stop_reason%) at %_system_time% %_volume%");
    std::vector<tessaphon_host::track> tracks;
    for (int n = 0; n < 6; ++n)
        tracks.push_back(make_track(n));
    app.player().set_playlist(tracks);
    app.player().set_flow_control(tessaphon_host::flow_repeat_playlist);

    HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, count_ticks, nullptr, GetCurrentThreadId());
    reader outside(file, L"--create-file");
    reader widget(file, L"--fopen");
    if (!outside.started() || !widget.started()) {
        std::fprintf(stderr, "soak: a reader did not start\n");
        return 2;
    }

    app.start();
    app.player().play(0);
    reliability::process_figures at_start = reliability::measure_process();
    reliability::process_figures after_first = at_start;
    print_figures("start", at_start, timer_ticks);

    const double phase_ms = seconds * 1000.0 / phase_count;
    int in_time[2] = {0, 0};
    bool never_empty = true;
    std::uint64_t step = 0;
    bool entries_match = true;
    bool replace_phases_clean = true;
    bool every_phase_seen = true;
    bool unmixed = true;
    for (int p = 0; p < phase_count; ++p) {
        const phase& ph = phases[p];
        if (p > 0) {
            std::vector<std::uint8_t> block = settings_block_of(ph);
            app.components().link()->load_settings(block.data(), static_cast<std::int32_t>(block.size()));
            app.player().unpause();
        }
        std::size_t size_before = file_bytes(file).size();
        std::uint64_t ticks_before = timer_ticks, writes_before = write_opens;
        std::uint64_t start = GetTickCount64();
        while (static_cast<double>(GetTickCount64() - start) < phase_ms) {
            app.advance(250);
            for (int v = 0; v < ph.volume_changes; ++v)
                app.player().set_volume(-static_cast<std::int32_t>((step * 7 + static_cast<std::uint64_t>(v)) % 60) *
                                        10);
            // Something happens every few seconds, as with a person at the player.
            switch (++step % 48) {
            case 12:
                app.player().next();
                break;
            case 20:
                app.player().pause();
                break;
            case 24:
                app.player().unpause();
                break;
            case 30:
                app.player().set_volume(-static_cast<std::int32_t>(step % 7) * 100);
                break;
            case 36:
                app.player().stop();
                break;
            case 40:
                app.player().play();
                break;
            default:
                break;
            }
        }
        // The phase's last text: the player paused (playing first, so that the text holds no clock
        // that moves) and left alone while the readers catch up.
        if (app.player().state() == tessaphon_host::play_state::stopped)
            app.player().play();
        app.player().pause();
        const std::uint64_t paused_at = GetTickCount64();
        for (std::uint32_t waited = 0; waited < settle_ms; waited += 250)
            app.advance(250);
        soak::bytes written = last_written;
        if (ph.file_format == 2 && !(written.size() >= 2 && written[0] == 0xFF && written[1] == 0xFE))
            written.insert(written.begin(), {0xFF, 0xFE}); // an appended entry: the mark is the file's
        const std::uint64_t last_text = soak::text_hash(soak::last_text(written));

        std::uint64_t ticks = timer_ticks - ticks_before, writes = write_opens - writes_before;
        std::printf("phase %2d %-72s ticks %6llu  writes %6llu", p + 1, ph.name, static_cast<unsigned long long>(ticks),
                    static_cast<unsigned long long>(writes));
        if (ph.append) {
            // Every write of an append phase is one more entry in the file.
            std::uint64_t entries =
                separators_after(file_bytes(file), size_before, ph.file_format) + (size_before == 0 ? 1 : 0);
            std::printf("  appended entries %6llu", static_cast<unsigned long long>(entries));
            entries_match = entries_match && entries == writes;
        }
        std::printf("\n");
        const std::string next = p + 1 < phase_count ? "hold=" + std::to_string(phases[p + 1].hold_ms) : "";
        const std::string seen = outside.end_phase(next);
        const std::string seen_by_widget = widget.end_phase(next);
        const std::pair<const char*, const std::string*> views[] = {{"CreateFile", &seen}, {"fopen", &seen_by_widget}};
        for (int r = 0; r < 2; ++r) {
            const std::string& v = *views[r].second;
            std::printf(
                "         %-10s reader: changed snapshots %7llu  empty %6llu  missing %6llu (denied %6llu)  mixed "
                "%4llu  torn mark %4llu  torn text %6llu  last text ",
                views[r].first, static_cast<unsigned long long>(figure(v, "changes")),
                static_cast<unsigned long long>(figure(v, "empty")),
                static_cast<unsigned long long>(figure(v, "missing")),
                static_cast<unsigned long long>(figure(v, "denied")),
                static_cast<unsigned long long>(figure(v, "mixed")),
                static_cast<unsigned long long>(figure(v, "torn_mark")),
                static_cast<unsigned long long>(figure(v, "torn_text")));
            if (figure(v, "last_text") != last_text) {
                std::printf("not seen\n");
                continue;
            }
            std::uint64_t since = figure(v, "last_since");
            std::uint64_t after = since > paused_at ? since - paused_at : 0;
            std::printf("after %llu ms%s\n", static_cast<unsigned long long>(after),
                        after <= last_text_bound_ms ? "" : " (late)");
            in_time[r] += after <= last_text_bound_ms ? 1 : 0;
        }
        std::fflush(stdout);
        // An empty file in such a phase is a write that went in place: a held file's new text waits
        // beside it and is written in place only when the file stays held beyond the bound, which
        // only the phase whose readers hold the file can bring about.
        if (ph.replace_in_one_step != 0 && ph.hold_ms == 0)
            never_empty = never_empty && figure(seen, "empty") == 0;
        // Each phase writes new texts (the elapsed time moves on), so a phase the reader saw no
        // change in is one whose settings stopped the writes.
        // A phase whose readers hold the file may end before a waiting text is due.
        std::uint64_t changes = figure(seen, "changes");
        if (ph.hold_ms == 0 || phase_ms + settle_ms > static_cast<double>(last_text_bound_ms + 500))
            every_phase_seen = every_phase_seen && changes != ~0ull && changes > 0;
        // Written in place, a file can be truncated and written again while a read is under way,
        // so that read holds bytes of two texts: counted, not a failure. An append never rewrites
        // what a reader may be reading, and a replaced file is whole.
        if (ph.append || ph.replace_in_one_step != 0)
            unmixed = unmixed && figure(seen, "mixed") == 0;
        if (ph.replace_in_one_step != 0)
            replace_phases_clean = replace_phases_clean && figure(seen, "changes") != ~0ull &&
                                   figure(seen, "missing") == 0 && figure(seen, "mixed") == 0 &&
                                   figure(seen, "torn_mark") == 0;
        if (p == 0) {
            after_first = reliability::measure_process();
            print_figures("after phase 1", after_first, timer_ticks);
        }
    }
    reliability::process_figures at_end = reliability::measure_process();
    print_figures("end", at_end, timer_ticks);

    app.shutdown();
    std::string report = outside.finish();
    std::string widget_report = widget.finish();
    if (hook != nullptr)
        UnhookWindowsHookEx(hook);
    std::size_t console_lines = app.console().lines().size();
    std::size_t trace_lines = app.call_trace().size();
    app.unload();
    std::printf("CreateFile reader: %sfopen reader: %s", report.c_str(), widget_report.c_str());
    std::printf("last text of a phase seen within %llu ms: CreateFile reader in %d of %d phases, fopen reader in %d\n",
                static_cast<unsigned long long>(last_text_bound_ms), in_time[0], phase_count, in_time[1]);

    long long heap_growth = static_cast<long long>(at_end.heap_bytes) - static_cast<long long>(after_first.heap_bytes);
    long handle_growth = static_cast<long>(at_end.handles) - static_cast<long>(after_first.handles);
    // The host keeps a trace of its calls (each volume change is one), so a little growth is the
    // host's; a leak per tick or per write is not.
    const long long heap_allowed =
        16 * 1024 + 4 * static_cast<long long>(timer_ticks) + 96 * static_cast<long long>(trace_lines);
    std::printf("summary: %.0f s, interval %u ms, ticks %llu, writes %llu, console messages %zu, heap %+lld bytes "
                "(flat up to %lld; the host traced %zu calls), handles %+ld\n",
                seconds, interval, static_cast<unsigned long long>(timer_ticks),
                static_cast<unsigned long long>(write_opens), console_lines, heap_growth, heap_allowed, trace_lines,
                handle_growth);

    bool ok = true;
    auto require = [&](bool condition, const char* what) {
        if (!condition) {
            std::printf("FAILED: %s\n", what);
            ok = false;
        }
    };
    require(timer_ticks > 0, "the timer never ticked");
    require(write_opens > 0, "nothing was written");
    require(entries_match, "an append phase has fewer or more entries than writes");
    require(figure(report, "reads") > 0 && figure(report, "reads") != ~0ull, "the reader read nothing");
    require(unmixed, "the reader saw a mixed file in a phase that appends or replaces in one step");
    require(figure(report, "torn_mark") == 0, "the reader saw a torn mark");
    require(every_phase_seen, "a phase went by without the reader seeing the file change");
    require(replace_phases_clean, "a phase replacing the file in one step let the reader find it missing or mixed");
    require(never_empty, "a phase replacing the file in one step let the reader find it empty");
    // Only a settle time beyond the bound gives every reader the chance to show the last text.
    if (settle_ms >= last_text_bound_ms + 500)
        require(in_time[0] == phase_count && in_time[1] == phase_count,
                "a reader did not show the last text of a phase within the bound");
    require(handle_growth <= 0, "handles grew");
    require(heap_growth <= heap_allowed, "memory grew");
    fs::remove(file, ignored);
    std::printf("%s\n", ok ? "soak passed" : "soak failed");
    return ok ? 0 : 1;
}

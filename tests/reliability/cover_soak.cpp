// The cover image output under the test host while another process reads the cover file in a
// tight loop, as an overlay's image source does:
//   cover_soak [--seconds N] [--step MS]
// The playlist's tracks lie in folders of their own, each with a cover of another size (from a few
// hundred bytes to some hundred kilobytes), one folder without a cover; the player goes to the next
// track every step (100 ms by default) and stops now and then, so the cover file changes ten times
// a second between covers and the placeholder (a file of the user's). The reader (this program
// again, with --reader) opens the file with CreateFile sharing everything, reads it whole and
// judges every read: whole (byte for byte one of the images it was given), empty, missing (the
// open failed) or torn (anything else). Printed: the reader's figures, the writes, the covers the
// reader saw. The exit code is 0 only when the reader read, saw no empty, missing or torn image,
// and saw more than one image.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "child_process.h"
#include "core/host_app.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

using bytes = std::vector<unsigned char>;

std::string utf8(const fs::path& path)
{
    auto u8 = path.u8string();
    return std::string(u8.begin(), u8.end());
}

std::string program_folder()
{
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    return utf8(fs::path(self).parent_path());
}

// An image of `size` bytes: a JPEG's start, bytes that differ from image to image, its end.
bytes image(int n, std::size_t size)
{
    bytes b(size);
    std::uint32_t x = 2654435761u * static_cast<std::uint32_t>(n + 1);
    for (std::size_t i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        b[i] = static_cast<unsigned char>(x >> 24);
    }
    const unsigned char start[] = {0xFF, 0xD8, 0xFF, 0xE0};
    std::memcpy(b.data(), start, sizeof start);
    b[size - 2] = 0xFF;
    b[size - 1] = 0xD9;
    return b;
}

void write_bytes(const fs::path& path, const bytes& b)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

bytes read_bytes(const fs::path& path)
{
    std::string s = test_support::file_text(path);
    return bytes(s.begin(), s.end());
}

// The reader: the file, then the folder whose other files (but for the text file) are the images it
// may hold. Reads until its standard input closes, then prints its figures on one line.
int run_reader(const wchar_t* path, const fs::path& folder)
{
    std::vector<bytes> known;
    const fs::path target = path;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().filename() != target.filename() &&
            entry.path().extension() != ".txt")
            known.push_back(read_bytes(entry.path()));
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    std::printf("reading\n");
    std::fflush(stdout);
    std::uint64_t reads = 0, whole = 0, empty = 0, missing = 0, torn = 0, changes = 0;
    std::set<std::size_t> seen;
    std::size_t last = known.size();
    bytes snapshot(1 << 20);
    for (;;) {
        DWORD waiting = 0;
        // Standard input is a pipe: its end is the end of the run.
        if (!PeekNamedPipe(input, nullptr, 0, nullptr, &waiting, nullptr) || waiting > 0)
            break;
        HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ++reads;
        if (file == INVALID_HANDLE_VALUE) {
            ++missing;
            continue;
        }
        std::size_t total = 0;
        for (DWORD got = 0;
             ReadFile(file, snapshot.data() + total, static_cast<DWORD>(snapshot.size() - total), &got, nullptr) &&
             got > 0;) {
            total += got;
            if (total == snapshot.size())
                snapshot.resize(snapshot.size() * 2);
        }
        CloseHandle(file);
        if (total == 0) {
            ++empty;
            continue;
        }
        std::size_t which = 0;
        while (which < known.size() &&
               !(known[which].size() == total && std::memcmp(known[which].data(), snapshot.data(), total) == 0))
            ++which;
        if (which == known.size()) {
            ++torn;
            continue;
        }
        ++whole;
        seen.insert(which);
        changes += which != last ? 1 : 0;
        last = which;
    }
    std::printf("reads=%llu whole=%llu empty=%llu missing=%llu torn=%llu changes=%llu images=%zu\n",
                static_cast<unsigned long long>(reads), static_cast<unsigned long long>(whole),
                static_cast<unsigned long long>(empty), static_cast<unsigned long long>(missing),
                static_cast<unsigned long long>(torn), static_cast<unsigned long long>(changes), seen.size());
    std::fflush(stdout);
    return 0;
}

std::uint64_t figure(const std::string& report, const char* name)
{
    std::string key = std::string(name) + "=";
    std::size_t at = report.find(key);
    return at == std::string::npos ? ~0ull : std::strtoull(report.c_str() + at + key.size(), nullptr, 10);
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc == 4 && std::wcscmp(argv[1], L"--reader") == 0)
        return run_reader(argv[2], argv[3]);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    double seconds = 20;
    std::uint32_t step_ms = 100;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::wcscmp(argv[i], L"--seconds") == 0)
            seconds = std::wcstod(argv[i + 1], nullptr);
        else if (std::wcscmp(argv[i], L"--step") == 0)
            step_ms = static_cast<std::uint32_t>(std::wcstoul(argv[i + 1], nullptr, 10));
    }

    test_support::scratch_folder scratch{"scribbet-cover-soak"};
    const fs::path folder = scratch.path();
    const fs::path target = folder / "nowplaying-cover.jpg";
    const fs::path placeholder = folder / "placeholder.png";
    write_bytes(placeholder, image(99, 300));
    // Sizes from a few hundred bytes to hundreds of kilobytes: a large image takes longest to write.
    const std::size_t sizes[] = {700, 40000, 2500, 400000, 12000, 150000};
    std::vector<tessaphon_host::track> tracks;
    for (int n = 0; n < 7; ++n) {
        const fs::path album = folder / ("album " + std::to_string(n));
        fs::create_directories(album);
        if (n < 6)
            write_bytes(album / (n % 2 == 0 ? "cover.jpg" : "Folder.JPG"), image(n, sizes[n]));
        tessaphon_host::track t;
        t.path = utf8(album / "01 Track.flac");
        t.length_seconds = 600;
        t.tags = {{"artist", "Artist " + std::to_string(n)}, {"title", "Track"}};
        tracks.push_back(t);
    }

    tessaphon_host::host_options options;
    options.echo_console = false;
    tessaphon_host::host_app app(options);
    std::string error;
    if (!app.load(program_folder() + "\\scribbet.dll", &error)) {
        std::fprintf(stderr, "cover_soak: %s\n", error.c_str());
        return 2;
    }
    app.set_component_setting("plugin_on", 1);
    app.set_component_setting("write_txt", 0);
    app.set_component_setting("on_init", 0);
    app.set_component_setting("on_quit", 0);
    app.set_component_setting("file_name", utf8(folder / "now.txt"));
    app.set_component_setting("cover_on", 1);
    app.set_component_setting("cover_file", utf8(target));
    app.set_component_setting("cover_placeholder", utf8(placeholder));
    app.player().set_playlist(tracks);
    app.player().set_flow_control(tessaphon_host::flow_repeat_playlist);
    app.start();
    app.player().play(0);

    // The reader starts once the file is there: a missing file before the first write is no fault.
    test_support::child_process reader(L"cover_soak.exe", {L"--reader", target.wstring(), folder.wstring()});
    if (!reader.started() || reader.read_some_within(10000).rfind("reading", 0) != 0) {
        std::fprintf(stderr, "cover_soak: the reader did not start\n");
        return 2;
    }
    std::uint64_t steps = 0;
    const std::uint64_t started = GetTickCount64();
    while (static_cast<double>(GetTickCount64() - started) < seconds * 1000.0) {
        // Now and then the player stops for a step: the placeholder between two covers.
        if (++steps % 10 == 0) {
            app.player().stop();
            app.advance(step_ms);
            app.player().play();
        } else {
            app.player().next();
        }
        app.advance(step_ms);
    }
    app.shutdown();
    const bool placeholder_at_quit = read_bytes(target) == read_bytes(placeholder);
    reader.close_input();
    std::string report;
    for (std::string piece; !(piece = reader.read_some()).empty();)
        report += piece;
    const std::size_t console_lines = app.console().lines().size();
    app.unload();
    std::printf("cover soak: %.0f s, a track every %u ms, %llu steps, console messages %zu\nreader: %s", seconds,
                step_ms, static_cast<unsigned long long>(steps), console_lines, report.c_str());

    bool ok = true;
    auto require = [&](bool condition, const char* what) {
        if (!condition) {
            std::printf("FAILED: %s\n", what);
            ok = false;
        }
    };
    require(figure(report, "reads") > 0 && figure(report, "reads") != ~0ull, "the reader read nothing");
    require(figure(report, "empty") == 0, "the reader found the cover file empty");
    require(figure(report, "missing") == 0, "the reader found no cover file");
    require(figure(report, "torn") == 0, "the reader found an image that is none of the covers");
    require(figure(report, "images") > 1 && figure(report, "images") != ~0ull, "the reader saw one image only");
    require(placeholder_at_quit, "the placeholder is not in place after quit");
    require(console_lines == 0, "the console has messages");
    std::printf("%s\n", ok ? "cover soak passed" : "cover soak failed");
    return ok ? 0 : 1;
}

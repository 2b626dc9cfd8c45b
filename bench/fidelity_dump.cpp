// Every byte a build of the component writes, for a fixed corpus of scripts, titles and playback
// states, so that two builds can be compared with cmp after a change meant to be invisible:
//
//   scribbet_fidelity [--component PATH] [--texts N] > dump
//
// Each case is one update (the menu command) in each encoding; the dump holds the case's number
// and the whole file after it. The clock fields are left out of the scripts: they change between
// two runs by themselves.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/host_app.h"
#include "host_calls.h"
#include "tessaphon/guids.h"

namespace fs = std::filesystem;

namespace {

fs::path program_folder()
{
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    self[n > 0 ? n : 0] = 0;
    return fs::path(self).parent_path();
}

std::string file_text(const fs::path& path)
{
    std::string out;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char chunk[65536];
        std::size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
            out.append(chunk, n);
        std::fclose(f);
    }
    return out;
}

// Pieces a script is made of: every field the component adds (in several letter cases and
// spellings, inside a reference and outside one), track fields, functions and plain text.
const char* const script_pieces[] = {
    "%_is_paused%",
    "%_IS_PAUSED%",
    "$if(%_is_paused%,P,p)",
    "%_playlist_number%",
    "%_time_elapsed_seconds%",
    "%_time_elapsed%",
    "%_time_total_seconds%",
    "%_Time_Total%",
    "%_time_remaining_seconds%",
    "%_time_remaining%",
    "%_stop_reason%",
    "$select(%_stop_reason%,a,b,c,d)",
    "%_playlist_total%",
    "%_playback_order_state%",
    "%_stop_after_current_state%",
    "%_volume%",
    "%_volume_raw%",
    "volume",
    "time_total",
    "%title%",
    "%artist%",
    "[%album%]",
    "%_path%",
    "%_length%",
    " - ",
    "$char(13)$char(10)",
    "caf\xC3\xA9 ",
    "\xE2\x80\x93",
    "$upper(%title%)",
    "%_missing%",
    "[%_time_total% left]",
    "%%",
    "'%_volume%'",
};

// Titles: ASCII, two- and three-byte forms, a four-byte one, and invalid bytes.
const char* const title_pieces[] = {"Blue in Green",
                                    "\xC3\xA9t\xC3\xA9",
                                    "\xE2\x82\xAC",
                                    "\xF0\x9F\x98\x80",
                                    "\xD0\x9C\xD0\xB8\xD1\x80",
                                    "\xE6\x97\xA5\xE6\x9C\xAC",
                                    "\x80",
                                    "\xC3",
                                    "a=b",
                                    "\xC5\x81\xC3\xB3"
                                    "d\xC5\xBA",
                                    " ",
                                    "."};

struct state {
    bool playing;
    bool paused;
    double position;
    std::int32_t volume;
    std::int32_t stop_after_current;
    const char* order;
};

} // namespace

int main(int argc, char** argv)
{
    std::string component = (program_folder() / "scribbet.so").string();
    int texts = 25000;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--component" && i + 1 < argc)
            component = argv[++i];
        else if (a == "--texts" && i + 1 < argc)
            texts = std::atoi(argv[++i]);
    }
    fs::path folder = fs::temp_directory_path() / ("scribbet-fidelity-" + std::to_string(getpid()));
    fs::create_directories(folder);
    fs::path file = folder / "nowplaying.txt";

    tessaphon_host::host_options options;
    options.echo_console = false;
    tessaphon_host::host_app app(options);
    std::string error;
    if (!app.load(component, &error)) {
        std::fprintf(stderr, "cannot load the component: %s\n", error.c_str());
        return 1;
    }
    app.set_component_setting("file_name", file.string());
    app.set_component_setting("plugin_on", 1);
    tessaphon_host::track song;
    song.path = "/music/evening/01 - Blue in Green.flac";
    song.length_seconds = 337.5;
    song.tags = {{"artist", "Miles Davis"}, {"title", "Blue in Green"}, {"album", "Kind of Blue"}};
    tessaphon_host::track endless = song;
    endless.length_seconds = 0;
    app.player().set_playlist({song, endless});
    app.start();
    auto* menu = app.components().menu_command();

    // 24 states: stopped (after each stop reason) and playing or paused at several places, with
    // several volumes and both host settings.
    std::vector<state> states;
    for (int k = 0; k < 24; ++k)
        states.push_back({k % 4 != 0, k % 3 == 1, k * 14.25, -(k * 437) % 10001, k % 2,
                          k % 5 == 0 ? "Shuffle (tracks)" : "Default"});

    std::mt19937 random(20270103);
    std::size_t case_number = 0;
    for (int t = 0; t < texts; ++t) {
        std::string script;
        int pieces = 1 + static_cast<int>(random() % 6);
        for (int p = 0; p < pieces; ++p)
            script += script_pieces[random() % (sizeof script_pieces / sizeof *script_pieces)];
        std::string title;
        int title_count = static_cast<int>(random() % 5);
        for (int p = 0; p < title_count; ++p)
            title += title_pieces[random() % (sizeof title_pieces / sizeof *title_pieces)];
        const state& s = states[static_cast<std::size_t>(t) % states.size()];
        bench::load_setting(app, "format_string_new", script);
        bench::load_setting(app, "stopped_string", script);
        bench::load_setting(app, "file_format", static_cast<std::int32_t>(t % 3));
        app.player().edit_tag(t % 2, "title", title);
        app.player().set_volume(s.volume);
        app.player().set_stop_after_current(s.stop_after_current);
        app.player().set_flow_control(s.order);
        if (s.playing) {
            if (app.player().current_index() != t % 2 || app.player().state() == tessaphon_host::play_state::stopped)
                app.player().play(static_cast<std::size_t>(t % 2));
            if (s.paused)
                app.player().pause();
            else
                app.player().unpause();
            app.player().seek(s.position);
        } else {
            app.player().stop();
        }
        menu->run_single_command();
        std::string bytes = file_text(file);
        std::printf("case %zu (%zu bytes)\n", case_number++, bytes.size());
        std::fwrite(bytes.data(), 1, bytes.size(), stdout);
        std::printf("\n");
    }
    app.unload();
    fs::remove_all(folder);
    return 0;
}

#include "session/session.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>

#include "core/host_files.h"
#include "session/file_text.h"
#include "session/session_script.h"

namespace tessaphon_host {
namespace {

using session::step;
using session::step_kind;

// The component's own default, used when neither the session nor the stored block names a file.
constexpr const char* default_file_name = "c:\\nowplaying.txt";

// Reads of the session file and of the output file stop here: the output may be a device that
// never ends (/dev/zero), and a session file this long is not a script. The component's longest
// text, 1 MiB from the formatter, takes at most 2 MiB as UTF-16LE.
constexpr std::size_t read_limit = 4u << 20;

// The output file as the runner last read it: its first bytes, and whether there was more.
struct file_view {
    std::string bytes;
    bool larger = false;
    std::string not_shown; // why nothing is shown: the name is not a plain file's, or the read failed
    bool plain = true;     // false for a FIFO, a device or a folder: no file is there
};

bool operator==(const file_view& a, const file_view& b)
{
    return a.larger == b.larger && a.bytes == b.bytes && a.not_shown == b.not_shown;
}

// One file the runner watches: the main file (1) or an extra output (2 to 9).
struct watched_output {
    int number = 1;
    std::string path;
    std::optional<file_view> seen;
};

// A wait is cut into slices this long when the file is being watched, so that every timer tick's
// change shows on its own.
constexpr std::uint32_t watch_slice_ms = 100;

#ifdef _WIN32
constexpr char path_separator = '\\';
#else
constexpr char path_separator = '/';
#endif

bool is_separator(char c)
{
    return c == '/' || c == '\\';
}

// Rooted on either system: "/x", "\x", "C:..." are taken as written.
bool is_rooted(const std::string& path)
{
    if (!path.empty() && is_separator(path[0]))
        return true;
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z'));
}

std::string folder_of(const std::string& path)
{
    std::size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

std::string file_part(const std::string& path)
{
    std::size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string join(const std::string& folder, const std::string& name)
{
    if (folder.empty() || is_rooted(name))
        return name;
    return is_separator(folder.back()) ? folder + name : folder + path_separator + name;
}

// A text as it would be written in a session file, so a mismatch shows its line ends and tabs.
std::string shown(const std::string& text)
{
    return "\"" + escaped(text, '"') + "\"";
}

std::string clock_text(std::uint64_t ms)
{
    char text[48];
    std::snprintf(text, sizeof text, "%llu:%02llu.%03llu", static_cast<unsigned long long>(ms / 60000),
                  static_cast<unsigned long long>(ms / 1000 % 60), static_cast<unsigned long long>(ms % 1000));
    return text;
}

track to_track(const session::track_line& line)
{
    track t;
    t.path = line.path;
    t.length_seconds = line.length_seconds;
    t.tags = line.tags;
    return t;
}

class runner {
public:
    runner(host_app& app, const std::string& path, const session_options& options)
        : app_(app), path_(path), options_(options), out_(options.out ? *options.out : std::cout),
          err_(options.err ? *options.err : std::cerr)
    {
    }

    int run()
    {
        std::string text;
        bool larger = false;
        std::string why;
        if (!session::read_file_bytes(path_, text, read_limit, &larger, &why)) {
            err_ << path_ << ": cannot read the session file: " << why << "\n";
            return session_invalid;
        }
        if (larger) {
            err_ << path_ << ": the session file is larger than " << read_limit << " bytes\n";
            return session_invalid;
        }
        session::parse_result parsed = session::parse_script(text, path_);
        if (!parsed.ok) {
            err_ << parsed.error << "\n";
            return session_invalid;
        }
        for (const std::string& w : parsed.warnings)
            err_ << w << "\n";
        if (!app_.loaded() || app_.started()) {
            err_ << path_ << ": the host has " << (app_.loaded() ? "already started" : "no component loaded") << "\n";
            return session_invalid;
        }
        if (!prepare(parsed.value))
            return session_invalid;
        for (const step& s : parsed.value.steps)
            run_step(s);
        if (app_.started()) // the script always ends in quit; this only guards a refused one
            app_.shutdown();
        if (failures_ > 0) {
            err_ << path_ << ": " << failures_ << (failures_ == 1 ? " step" : " steps") << " failed\n";
            return session_failed;
        }
        return session_passed;
    }

private:
    // Everything that happens before the component starts: settings, output folder, playlist.
    bool prepare(const session::script& script)
    {
        std::string base = options_.output_dir.empty() ? folder_of(path_) : options_.output_dir;
        if (!options_.output_dir.empty() && !make_folder(options_.output_dir))
            return false;
        int last_output = 1;
        for (const session::setting_line& s : script.settings) {
            std::string_view name = s.key;
            if (int number = session::extra_output_of(s.key, &name))
                last_output = std::max(last_output, number);
            if (!s.is_text)
                app_.set_component_setting(s.key, s.number);
            else if (name == "file_name")
                app_.set_component_setting(s.key, join(base, s.text));
            else
                app_.set_component_setting(s.key, s.text);
        }
        // The component keeps every extra output up to the highest one a key names.
        for (int number = 1; number <= last_output; ++number)
            outputs_.push_back({number, stored_file_name(number), std::nullopt});

        std::vector<track> tracks;
        for (const session::track_line& t : script.tracks)
            tracks.push_back(to_track(t));
        app_.player().set_playlist(std::move(tracks));

        for (watched_output& o : outputs_)
            o.seen = snapshot(o);
        return true;
    }

    bool make_folder(const std::string& folder)
    {
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::u8path(folder), ec);
        if (ec) {
            err_ << folder << ": cannot make the output folder: " << ec.message() << "\n";
            return false;
        }
        return true;
    }

    // The path output `number` will write: what the stored block says, as the host hands it over.
    // An extra output has no file until one is named.
    std::string stored_file_name(int number) const
    {
        const std::string key = number == 1 ? "file_name" : "output" + std::to_string(number) + "_file_name";
        std::string name = number == 1 ? default_file_name : "";
        for (const settings_record& r : parse_settings_block(app_.components().stored_settings()))
            if (r.key == key)
                name.assign(r.data.begin(), r.data.end());
        return name;
    }

    // The output file as it is now; nothing when there is no file to open. Only a plain file is
    // read: the component refuses a device's name at once, and the runner must not wait on one either.
    std::optional<file_view> snapshot(const watched_output& output) const
    {
        file_view view;
        std::string why;
        if (output.path.empty())
            return std::nullopt;
        switch (session::read_plain_file(output.path, view.bytes, read_limit, view.larger, why)) {
        case session::plain_read::read:
            return view;
        case session::plain_read::missing:
            return std::nullopt;
        case session::plain_read::not_plain:
            view.not_shown = why + "; only a plain file is read";
            view.plain = false;
            return view;
        case session::plain_read::failed:
            view.not_shown = why;
            return view;
        }
        return std::nullopt;
    }

    // The output a step names; none when the session set up no such output.
    watched_output* output_of(const step& s)
    {
        for (watched_output& o : outputs_)
            if (o.number == s.output)
                return &o;
        fail(s, "there is no output " + std::to_string(s.output) + ": no 'set output" + std::to_string(s.output) +
                    "_...' line sets one up");
        return nullptr;
    }

    std::string where(const step& s) const
    {
        return path_ + ":" + (s.line > 0 ? std::to_string(s.line) : std::string("end"));
    }

    void fail(const step& s, const std::string& what)
    {
        ++failures_;
        err_ << where(s) << ": " << what << "\n";
    }

    std::uint64_t session_clock() const { return started_ ? host_clock_ms() - start_clock_ : 0; }

    void print_file(const std::string& heading, const watched_output& output)
    {
        const std::optional<file_view>& file = output.seen;
        out_ << "=== [" << clock_text(session_clock()) << "] " << heading << " -> " << file_part(output.path);
        if (!file) {
            out_ << " (no file)\n";
            return;
        }
        if (!file->not_shown.empty()) {
            out_ << " (nothing shown: " << file->not_shown << ")\n";
            out_.flush();
            return;
        }
        session::decoded_text d = session::decode_file_text(file->bytes);
        if (file->larger)
            out_ << " (" << d.encoding << ", the first " << file->bytes.size() << " bytes of a larger file)\n";
        else
            out_ << " (" << d.encoding << ", " << file->bytes.size() << " bytes)\n";
        std::string lines = session::terminal_lines(d.text);
        out_ << lines;
        if (!lines.empty() && lines.back() != '\n')
            out_ << "\n";
        out_.flush();
    }

    // After a step (or a slice of a wait): show each file whose bytes moved.
    void watch(const std::string& heading)
    {
        if (!options_.show_file)
            return;
        for (watched_output& o : outputs_) {
            std::optional<file_view> now = snapshot(o);
            if (now == o.seen)
                continue;
            o.seen = std::move(now);
            print_file(heading, o);
        }
    }

    std::string heading(const step& s) const
    {
        return (s.line > 0 ? "line " + std::to_string(s.line) : std::string("end")) + ": " + s.source;
    }

    void wait(const step& s)
    {
        std::uint32_t left = static_cast<std::uint32_t>(s.number);
        if (!options_.show_file) {
            app_.advance(left);
            return;
        }
        std::uint32_t done = 0;
        while (left > 0) {
            std::uint32_t slice = std::min(left, watch_slice_ms);
            app_.advance(slice);
            left -= slice;
            done += slice;
            watch(heading(s) + (left > 0 ? " (+" + std::to_string(done) + " ms)" : std::string()));
        }
    }

    void run_step(const step& s)
    {
        switch (s.kind) {
        case step_kind::start:
            app_.start();
            started_ = true;
            start_clock_ = host_clock_ms();
            break;
        case step_kind::quit:
            if (!app_.shutdown())
                fail(s, "the host could not write the settings into its profile");
            break;
        case step_kind::play:
            if (s.number == 0)
                app_.player().play();
            else if (!app_.player().play(static_cast<std::size_t>(s.number - 1)))
                fail(s, "the player cannot play track " + std::to_string(s.number));
            break;
        case step_kind::pause:
            app_.player().pause();
            break;
        case step_kind::unpause:
            app_.player().unpause();
            break;
        case step_kind::next:
            app_.player().next();
            break;
        case step_kind::stop:
            app_.player().stop();
            break;
        case step_kind::seek:
            app_.player().seek(s.seconds);
            break;
        case step_kind::volume:
            app_.player().set_volume(static_cast<std::int32_t>(s.number));
            break;
        case step_kind::flow:
            if (!app_.player().set_flow_control(s.text))
                fail(s, "the player has no playback order " + shown(s.text));
            break;
        case step_kind::stop_after_current:
            app_.player().set_stop_after_current(static_cast<std::int32_t>(s.number));
            break;
        case step_kind::edit_tag:
            app_.player().edit_tag(static_cast<std::size_t>(s.number - 1), s.text, s.value);
            break;
        case step_kind::wait:
            wait(s);
            return; // watched slice by slice
        case step_kind::menu:
            run_menu(s);
            break;
        case step_kind::show:
            for (watched_output& o : outputs_) {
                if (s.output != 0 && o.number != s.output)
                    continue;
                o.seen = snapshot(o);
                print_file(heading(s), o);
            }
            if (s.output != 0)
                (void)output_of(s); // a number the session set up no output for fails the step
            return;
        case step_kind::expect_file:
            expect_file(s, false);
            break;
        case step_kind::expect_file_contains:
            expect_file(s, true);
            break;
        case step_kind::expect_no_file:
            if (watched_output* o = output_of(s); o != nullptr) {
                if (std::optional<file_view> file = snapshot(*o); file && file->plain)
                    fail(s, "expected no file at \"" + o->path + "\", but there is one");
            }
            break;
        case step_kind::expect_console:
            expect_console(s);
            break;
        }
        watch(heading(s));
    }

    void run_menu(const step& s)
    {
        if (app_.components().run_menu_command(s.text))
            return;
        std::string known;
        for (const std::string& p : app_.components().menu_paths())
            known += (known.empty() ? "" : ", ") + shown(p);
        fail(s, "no menu command " + shown(s.text) + " (the menus have " + (known.empty() ? "none" : known) + ")");
    }

    void expect_file(const step& s, bool piece)
    {
        watched_output* output = output_of(s);
        if (output == nullptr)
            return;
        std::optional<file_view> file = snapshot(*output);
        if (!file) {
            fail(s, "expected the file \"" + output->path + "\", but there is none");
            return;
        }
        if (!file->not_shown.empty()) {
            fail(s, "expected the file \"" + output->path + "\" to be read, but it is not: " + file->not_shown);
            return;
        }
        std::string text = session::decode_file_text(file->bytes).text;
        bool met = piece ? text.find(s.text) != std::string::npos : !file->larger && text == s.text;
        if (met)
            return;
        std::string expected =
            std::string(piece ? "expected the file to contain " : "expected the file to be ") + shown(s.text);
        if (file->larger)
            fail(s, expected + "\n  it is larger than the " + std::to_string(read_limit) + " bytes read" +
                        (piece ? ", and they do not hold it" : ""));
        else
            fail(s, expected + "\n  it holds " + shown(text));
    }

    void expect_console(const step& s)
    {
        if (app_.console().contains(s.text))
            return;
        std::string lines;
        for (const log_entry& e : app_.console().lines())
            lines += "\n  " + shown(e.message);
        fail(s, "expected a console message containing " + shown(s.text) +
                    (lines.empty() ? std::string("; the console is empty") : "; the console has:" + lines));
    }

    host_app& app_;
    const std::string& path_;
    const session_options& options_;
    std::ostream& out_;
    std::ostream& err_;
    // The main file first, then the extra outputs the session set up.
    std::vector<watched_output> outputs_;
    bool started_ = false;
    std::uint64_t start_clock_ = 0;
    int failures_ = 0;
};

} // namespace

int run_session(host_app& app, const std::string& path, const session_options& options)
{
    return runner(app, path, options).run();
}

} // namespace tessaphon_host

// The host's life cycle and its player.
#include "core/host_app.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numeric>
#include <set>

#include "core/host_internal.h"

#ifdef _WIN32
#include <windows.h>

#include "core/win32_text.h"
#else
#include "posix/posix_system.h"
#endif

namespace tessaphon_host {

struct host_app::impl : host_state {
    using host_state::host_state;
};

std::uint64_t host_clock_ms()
{
#ifdef _WIN32
    return GetTickCount64();
#else
    return posix_clock_now();
#endif
}

// --- state ------------------------------------------------------------------------------------

double host_state::raw_position() const
{
    if (state != play_state::playing)
        return anchor_position;
    return anchor_position + static_cast<double>(host_clock_ms() - anchor_clock) / 1000.0;
}

double host_state::position() const
{
    if (state == play_state::stopped)
        return 0;
    double p = raw_position();
    track_handle_object* h = current_handle();
    if (h != nullptr && h->data.length_seconds > 0 && p > h->data.length_seconds)
        return h->data.length_seconds;
    return p;
}

track_handle_object* host_state::current_handle() const
{
    if (current < 0 || static_cast<std::size_t>(current) >= playlist.size())
        return nullptr;
    return playlist[static_cast<std::size_t>(current)].get();
}

namespace {

const char* class_label(const tessaphon::guid& cls)
{
    struct known {
        const tessaphon::guid* cls;
        const char* name;
    };
    static const known names[] = {
        {&tessaphon::prefs_page_class, "prefs_page"},           {&tessaphon::menu_command_class, "menu_command"},
        {&tessaphon::component_info_class, "component_info"},   {&tessaphon::start_stop_class, "start/stop service"},
        {&tessaphon::playback_events_class, "playback_events"},
    };
    for (const known& k : names)
        if (*k.cls == cls)
            return k.name;
    return "unknown service";
}

component_ref take(host_state& s, tessaphon::service_entry* entry, const std::string& label)
{
    component_ref ref;
    ref.object = entry->create();
    ref.ledger = &s.ledger.open("component " + label);
    if (ref.object != nullptr)
        ++ref.ledger->handed;
    else
        s.problem("component " + label + ": create() gave no object");
    return ref;
}

void give_back(host_state& s, component_ref& ref)
{
    if (ref.object != nullptr) {
        ref.object->release();
        ++ref.ledger->returned;
        s.released_refs.push_back(ref);
    }
    ref = {};
}

tessaphon::service_entry* first_entry(host_state& s, const tessaphon::guid& cls)
{
    for (tessaphon::service_entry* e : s.entries)
        if (e->class_guid == cls)
            return e;
    return nullptr;
}

template <class Service> Service* lazy_service(host_state& s, component_ref& ref, const tessaphon::guid& cls)
{
    if (ref.object == nullptr && s.link != nullptr) {
        if (tessaphon::service_entry* e = first_entry(s, cls))
            ref = take(s, e, class_label(cls));
    }
    return static_cast<Service*>(ref.object);
}

std::string module_stem(const std::string& path)
{
    std::size_t sep = path.find_last_of("/\\");
    std::string name = sep == std::string::npos ? path : path.substr(sep + 1);
    std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    return name;
}

std::string settings_file(const host_state& s)
{
    if (s.options.profile_dir.empty() || s.module_stem.empty())
        return {};
    std::string dir = s.options.profile_dir;
    if (dir.back() != '/' && dir.back() != '\\')
        dir += '/';
    return dir + s.module_stem + ".settings";
}

std::FILE* open_file(const std::string& path, const char* mode)
{
#ifdef _WIN32
    return _wfopen(widen(path).c_str(), widen(mode).c_str());
#else
    return std::fopen(path.c_str(), mode);
#endif
}

bool read_file(const std::string& path, std::vector<std::uint8_t>& out)
{
    std::FILE* f = open_file(path, "rb");
    if (f == nullptr)
        return false;
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    bool ok = std::ferror(f) == 0;
    std::fclose(f);
    if (ok)
        out.swap(bytes);
    return ok;
}

void make_folder(const std::string& dir)
{
    std::error_code ignored; // a failure shows when the file cannot be written
    std::filesystem::create_directories(std::filesystem::u8path(dir), ignored);
}

void remove_file(const std::string& path)
{
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::u8path(path), ignored);
}

// A crash or a full disk half-way leaves the previous file whole: write beside it, then rename.
bool write_file_atomically(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& error)
{
    std::string temp = path + ".tmp";
    std::FILE* f = open_file(temp, "wb");
    if (f == nullptr) {
        error = "cannot create " + temp;
        return false;
    }
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fflush(f) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (ok) {
#ifdef _WIN32
        ok = MoveFileExW(widen(temp).c_str(), widen(path).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
        ok = std::rename(temp.c_str(), path.c_str()) == 0;
#endif
        if (!ok)
            error = "cannot replace " + path;
    } else {
        error = "cannot write " + temp;
    }
    if (!ok)
        remove_file(temp);
    return ok;
}

class block_writer final : public tessaphon::settings_writer {
public:
    std::vector<std::uint8_t> bytes;
    std::uint32_t write(const void* data, std::uint32_t count) noexcept override
    {
        if (data == nullptr || count == 0)
            return 0;
        auto* p = static_cast<const std::uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + count);
        return count;
    }
};

void replace_record(std::vector<std::uint8_t>& block, std::string_view key, std::vector<std::uint8_t> data)
{
    std::vector<settings_record> records = parse_settings_block(block);
    bool replaced = false;
    for (auto r = records.begin(); r != records.end();) {
        if (r->key == key) {
            if (replaced) {
                r = records.erase(r); // a later duplicate would win at load
                continue;
            }
            r->data = data;
            replaced = true;
        }
        ++r;
    }
    if (!replaced)
        records.push_back({std::string(key), std::move(data)});
    block = make_settings_block(records);
}

// --- events -----------------------------------------------------------------------------------

template <class Call> void each_listener(host_state& s, Call call)
{
    if (!s.started)
        return;
    for (const component_ref& r : s.events)
        if (r.object != nullptr)
            call(static_cast<tessaphon::playback_events*>(r.object));
}

void send_new_track(host_state& s)
{
    track_handle_object* h = s.current_handle();
    if (h == nullptr)
        return;
    s.trace.push_back("on_new_track " + std::to_string(s.current + 1));
    each_listener(s, [&](tessaphon::playback_events* e) { e->on_new_track(h); });
}

void send_stop(host_state& s, std::int32_t reason)
{
    s.trace.push_back("on_stop " + std::to_string(reason));
    each_listener(s, [&](tessaphon::playback_events* e) { e->on_stop(reason); });
}

void anchor(host_state& s, double position)
{
    s.anchor_position = position;
    s.anchor_clock = host_clock_ms();
}

// Starts a track from its beginning; the caller has sent any stop first.
void begin_track(host_state& s, int index)
{
    s.current = index;
    s.state = play_state::playing;
    anchor(s, 0);
    send_new_track(s);
}

void end_playback(host_state& s, std::int32_t reason)
{
    s.state = play_state::stopped;
    anchor(s, 0);
    send_stop(s, reason);
}

void reshuffle(host_state& s)
{
    s.shuffle_order.resize(s.playlist.size());
    std::iota(s.shuffle_order.begin(), s.shuffle_order.end(), 0);
    std::shuffle(s.shuffle_order.begin(), s.shuffle_order.end(), s.random);
    s.shuffle_next = 0;
}

// The track after the current one in the playback order, or -1 when the order ends here.
// `by_user`: the user asked for the next track (repeating one track does not hold them back).
int following(host_state& s, bool by_user)
{
    int n = static_cast<int>(s.playlist.size());
    if (n == 0)
        return -1;
    int at = s.current;
    if (s.flow == flow_repeat_track && !by_user)
        return at >= 0 ? at : 0;
    if (s.flow == flow_repeat_playlist || s.flow == flow_repeat_track)
        return (at + 1) % n;
    if (s.flow == flow_random)
        return static_cast<int>(s.random() % static_cast<std::uint32_t>(n));
    if (s.flow == flow_shuffle) {
        if (s.shuffle_order.size() != s.playlist.size() || s.shuffle_next >= s.shuffle_order.size())
            reshuffle(s);
        return s.shuffle_order[s.shuffle_next++];
    }
    return at + 1 < n ? at + 1 : -1;
}

void set_stop_after_current_value(host_state& s, std::int32_t on)
{
    on = on != 0 ? 1 : 0;
    if (on == s.stop_after_current)
        return;
    s.stop_after_current = on;
    set_setting_int(s.sac_setting, on);
    s.trace.push_back(std::string("setting ") + stop_after_current_name);
    notify_setting(s.sac_setting);
}

// The playing track reached its end: the next one starts at once (no stop in between), or the
// player stops with reason 1 at the end of the order or when told to stop after this track.
void track_finished(host_state& s)
{
    if (s.stop_after_current != 0) {
        end_playback(s, stop_end_of_playlist);
        // The request is used up, as in the player.
        set_stop_after_current_value(s, 0);
        return;
    }
    int next = following(s, false);
    if (next < 0) {
        end_playback(s, stop_end_of_playlist);
        return;
    }
    begin_track(s, next);
}

// Milliseconds until the playing track ends; -1 when it does not end (not playing, or a length of
// 0, which the player treats as unknown, as for a stream).
std::int64_t ms_to_track_end(const host_state& s)
{
    track_handle_object* h = s.current_handle();
    if (s.state != play_state::playing || h == nullptr || !(h->data.length_seconds > 0))
        return -1;
    double left = (h->data.length_seconds - s.raw_position()) * 1000.0;
    if (left <= 0)
        return 0;
    if (left > 1.0e15)
        return static_cast<std::int64_t>(1.0e15);
    return static_cast<std::int64_t>(std::ceil(left));
}

void finish_due_tracks(host_state& s)
{
    // Each pass starts a track from 0, so a due end cannot repeat without time passing; the cap is
    // for playlists of tracks shorter than a millisecond.
    for (int guard = 0; guard < 1000 && ms_to_track_end(s) == 0; ++guard)
        track_finished(s);
}

#ifdef _WIN32
bool pump_messages(host_state& s)
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam)); // leave it for the outer loop
            return false;
        }
        bool handled = false;
        // Copy: a dialog may close (and leave the list) while handling the message.
        std::vector<tessaphon::window> windows = s.windows;
        for (HWND w : windows)
            if (IsWindow(w) && IsDialogMessageW(w, &msg)) {
                handled = true;
                break;
            }
        if (!handled) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        finish_due_tracks(s);
    }
    return true;
}
#endif

} // namespace

#ifdef _WIN32
void close_tracked_windows(host_state& s, bool final)
{
    std::vector<tessaphon::window> open = s.windows;
    for (HWND w : open)
        if (IsWindow(w))
            SendMessageW(w, WM_CLOSE, 0, 0);
    for (auto w = s.windows.begin(); w != s.windows.end();) {
        if (!IsWindow(*w)) {
            // Gone, but never removed: the tracker would route messages to a dead handle.
            s.problem("dialog tracker: a window was destroyed without remove_window");
            w = s.windows.erase(w);
        } else if (final) {
            s.problem("dialog tracker: a window did not close on WM_CLOSE");
            DestroyWindow(*w);
            w = s.windows.erase(w);
        } else {
            ++w;
        }
    }
}
#endif

// --- host_app ---------------------------------------------------------------------------------

host_app::host_app(host_options options) : impl_(std::make_unique<impl>(std::move(options))) {}

host_app::~host_app()
{
    unload();
    if (impl_->options.debug_refs)
        std::printf("%s", references().text().c_str());
}

bool host_app::load(const std::string& component_path, std::string* error)
{
    impl& s = *impl_;
    std::string why;
    auto fail = [&](std::string text) {
        if (error != nullptr)
            *error = std::move(text);
        return false;
    };
    if (s.link != nullptr)
        return fail("a component is already loaded");
#ifdef _WIN32
    if (s.options.main_window && s.main.handle() == nullptr) {
        if (!s.main.create(L"tessaphon"))
            return fail("cannot create the main window (is there a display?)");
        host_state* state = &s;
        s.main.on_close = [state] { close_tracked_windows(*state, false); };
    }
#endif
    loaded_module module;
    if (!load_module(component_path, module, why))
        return fail(why);
    s.trace.push_back("tessaphon_get_interface");
    tessaphon::host_link* link = module.entry(s.host_callback(), module.instance());
    if (link == nullptr) {
        unload_module(module);
        return fail(component_path + ": the export returned no host_link");
    }
    s.trace.push_back("interface_version");
    std::int32_t version = link->interface_version();
    if (version != 29) {
        unload_module(module);
        return fail(component_path + ": interface version " + std::to_string(version) + ", expected 29");
    }
    s.trace.push_back("get_services");
    std::vector<tessaphon::service_entry*> entries;
    std::set<tessaphon::service_entry*> seen;
    for (tessaphon::service_entry* e = link->get_services(); e != nullptr; e = e->next) {
        if (!seen.insert(e).second || entries.size() >= 4096) {
            unload_module(module);
            return fail(component_path + ": the service registry does not end");
        }
        entries.push_back(e);
    }
    s.module = module;
    s.module_path = component_path;
    s.module_stem = module_stem(component_path);
    s.link = link;
    s.entries = std::move(entries);
    std::string file = settings_file(s);
    if (!file.empty())
        read_file(file, s.stored); // no file yet: the component keeps its defaults
    return true;
}

bool host_app::loaded() const
{
    return impl_->link != nullptr;
}

const std::vector<std::uint8_t>& host_app::stored_settings() const
{
    return impl_->stored;
}

void host_app::set_stored_settings(std::vector<std::uint8_t> bytes)
{
    impl_->stored = std::move(bytes);
}

void host_app::set_component_setting(std::string_view key, std::int32_t value)
{
    std::uint32_t v = static_cast<std::uint32_t>(value);
    replace_record(impl_->stored, key,
                   {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
                    static_cast<std::uint8_t>(v >> 24)});
}

void host_app::set_component_setting(std::string_view key, std::string_view text)
{
    replace_record(impl_->stored, key, std::vector<std::uint8_t>(text.begin(), text.end()));
}

void host_app::start()
{
    impl& s = *impl_;
    if (s.link == nullptr || s.started)
        return;
    // The start/stop services read the settings, so the stored block goes first.
    s.trace.push_back("load_settings " + std::to_string(s.stored.size()));
    s.link->load_settings(s.stored.empty() ? nullptr : s.stored.data(), static_cast<std::int32_t>(s.stored.size()));
    s.trace.push_back("set_module_names");
    s.link->set_module_names(s.module_path.c_str(), s.module_stem.c_str());
    int n = 0;
    // A restart after shutdown() uses the references taken the first time.
    bool first_start = s.start_stop.empty() && s.events.empty();
    for (tessaphon::service_entry* e : first_start ? s.entries : std::vector<tessaphon::service_entry*>{}) {
        if (e->class_guid == tessaphon::start_stop_class)
            s.start_stop.push_back(take(s, e, "start/stop service #" + std::to_string(++n)));
        else if (e->class_guid == tessaphon::playback_events_class)
            s.events.push_back(take(s, e, "playback_events"));
    }
    s.started = true;
    for (std::size_t i = 0; i < s.start_stop.size(); ++i) {
        s.trace.push_back("on_start #" + std::to_string(i + 1));
        if (s.start_stop[i].object != nullptr)
            static_cast<tessaphon::start_stop_service*>(s.start_stop[i].object)->on_start();
    }
}

bool host_app::started() const
{
    return impl_->started;
}

bool host_app::shutdown()
{
    impl& s = *impl_;
    if (!s.started)
        return true;
    for (std::size_t i = 0; i < s.start_stop.size(); ++i) {
        s.trace.push_back("on_shutdown #" + std::to_string(i + 1));
        if (s.start_stop[i].object != nullptr)
            static_cast<tessaphon::start_stop_service*>(s.start_stop[i].object)->on_shutdown();
    }
    s.started = false;
    s.stored = save_component_settings();
    std::string file = settings_file(s);
    if (file.empty())
        return true;
    make_folder(s.options.profile_dir);
    std::string why;
    if (!write_file_atomically(file, s.stored, why)) {
        std::fprintf(stderr, "tessaphon: settings not saved: %s\n", why.c_str());
        return false;
    }
    return true;
}

void host_app::unload()
{
    impl& s = *impl_;
    if (s.link == nullptr)
        return;
    shutdown();
    for (component_ref& r : s.start_stop)
        give_back(s, r);
    for (component_ref& r : s.events)
        give_back(s, r);
    s.start_stop.clear();
    s.events.clear();
    give_back(s, s.info);
    give_back(s, s.prefs);
    give_back(s, s.menu);
    check_setting_watches(s);
#ifdef _WIN32
    close_tracked_windows(s, true);
#endif
    if (!s.windows.empty())
        s.problem("dialog tracker: " + std::to_string(s.windows.size()) + " window(s) still registered at unload");
    for (const auto& h : s.playlist)
        if (h->info_reads_open != 0)
            s.problem("track handle \"" + h->data.path + "\": info read begun and never ended");
    s.link = nullptr;
    s.entries.clear();
    unload_module(s.module);
}

void host_app::advance(std::uint32_t ms)
{
    impl& s = *impl_;
#ifdef _WIN32
    std::uint64_t deadline = host_clock_ms() + ms;
    for (;;) {
        if (!pump_messages(s))
            return;
        finish_due_tracks(s);
        std::uint64_t now = host_clock_ms();
        if (now >= deadline)
            break;
        std::uint64_t wait = deadline - now;
        std::int64_t to_end = ms_to_track_end(s);
        if (to_end >= 0 && static_cast<std::uint64_t>(to_end) < wait)
            wait = static_cast<std::uint64_t>(to_end);
        MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(wait), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
#else
    // Step to each track end so that a track change falls between the timer calls due before it
    // and those due after it, as it would in real time.
    std::uint64_t left = ms;
    finish_due_tracks(s);
    while (left > 0) {
        std::uint64_t step = left;
        std::int64_t to_end = ms_to_track_end(s);
        if (to_end > 0 && static_cast<std::uint64_t>(to_end) < step)
            step = static_cast<std::uint64_t>(to_end);
        posix_clock_advance(step);
        left -= step;
        finish_due_tracks(s);
    }
#endif
}

void host_app::run_until_quit()
{
#ifdef _WIN32
    impl& s = *impl_;
    for (;;) {
        if (!pump_messages(s)) {
            MSG msg;
            PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
            return;
        }
        std::int64_t to_end = ms_to_track_end(s);
        DWORD wait = to_end < 0 ? INFINITE : static_cast<DWORD>(std::min<std::int64_t>(to_end, 0x7FFFFFFF));
        MsgWaitForMultipleObjectsEx(0, nullptr, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        finish_due_tracks(s);
    }
#endif
}

tessaphon::host_link* host_app::link() const
{
    return impl_->link;
}
tessaphon::host_callback* host_app::callback()
{
    return impl_->host_callback();
}
std::vector<tessaphon::service_entry*> host_app::entries() const
{
    return impl_->entries;
}

tessaphon::component_info* host_app::component_info()
{
    return lazy_service<tessaphon::component_info>(*impl_, impl_->info, tessaphon::component_info_class);
}

tessaphon::prefs_page* host_app::prefs_page()
{
    return lazy_service<tessaphon::prefs_page>(*impl_, impl_->prefs, tessaphon::prefs_page_class);
}

tessaphon::menu_command* host_app::menu_command()
{
    return lazy_service<tessaphon::menu_command>(*impl_, impl_->menu, tessaphon::menu_command_class);
}

std::vector<std::string> host_app::menu_paths()
{
    std::vector<std::string> out;
    tessaphon::menu_command* m = menu_command();
    if (m == nullptr)
        return out;
    std::int32_t n = m->command_count();
    for (std::int32_t i = 0; i < n && i < 1024; ++i) {
        host_text_object path;
        if (m->copy_command_path(i, nullptr, &path, nullptr))
            out.push_back(path.text);
    }
    return out;
}

bool host_app::run_menu_command(std::string_view path)
{
    tessaphon::menu_command* m = menu_command();
    if (m == nullptr)
        return false;
    auto same = [](std::string_view a, std::string_view b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   auto low = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
                   return low(x) == low(y);
               });
    };
    std::int32_t n = m->command_count();
    for (std::int32_t i = 0; i < n && i < 1024; ++i) {
        host_text_object text;
        if (m->copy_command_path(i, nullptr, &text, nullptr) && same(text.text, path)) {
            impl_->trace.push_back("run_command " + text.text);
            m->run_command(i, nullptr, nullptr);
            return true;
        }
    }
    return false;
}

namespace {
template <class Getter> std::string info_text(host_app& app, Getter get)
{
    tessaphon::component_info* info = app.component_info();
    if (info == nullptr)
        return {};
    host_text_object out;
    get(info, &out);
    return out.text;
}
} // namespace

std::string host_app::component_name()
{
    return info_text(*this, [](tessaphon::component_info* i, host_text_object* o) { i->get_name(o); });
}
std::string host_app::component_version()
{
    return info_text(*this, [](tessaphon::component_info* i, host_text_object* o) { i->get_version(o); });
}
std::string host_app::component_about()
{
    return info_text(*this, [](tessaphon::component_info* i, host_text_object* o) { i->get_about(o); });
}
std::string host_app::component_module_name()
{
    return info_text(*this, [](tessaphon::component_info* i, host_text_object* o) { i->get_module_name(o); });
}

std::vector<std::uint8_t> host_app::save_component_settings()
{
    if (impl_->link == nullptr)
        return impl_->stored;
    block_writer writer;
    impl_->trace.push_back("save_settings");
    impl_->link->save_settings(&writer);
    return writer.bytes;
}

// --- player -----------------------------------------------------------------------------------

void host_app::set_playlist(std::vector<track> tracks)
{
    impl& s = *impl_;
    if (s.state != play_state::stopped)
        end_playback(s, stop_user);
    for (auto& h : s.playlist)
        s.retired.push_back(std::move(h));
    s.playlist.clear();
    s.current = -1;
    s.shuffle_order.clear();
    for (track& t : tracks)
        add_track(std::move(t));
}

void host_app::add_track(track t)
{
    impl& s = *impl_;
    ledger_entry& ledger = s.ledger.open("track handle \"" + t.path + "\"");
    s.playlist.push_back(std::make_unique<track_handle_object>(s, ledger, std::move(t)));
}

std::vector<track> host_app::playlist() const
{
    std::vector<track> out;
    for (const auto& h : impl_->playlist)
        out.push_back(h->data);
    return out;
}

bool host_app::play(std::size_t index)
{
    impl& s = *impl_;
    if (index >= s.playlist.size())
        return false;
    finish_due_tracks(s);
    // Another track requested while one plays: the player stops it for that reason first.
    if (s.state != play_state::stopped)
        end_playback(s, stop_new_track);
    begin_track(s, static_cast<int>(index));
    return true;
}

bool host_app::play()
{
    impl& s = *impl_;
    if (s.state == play_state::paused) {
        unpause();
        return true;
    }
    return play(static_cast<std::size_t>(s.current >= 0 ? s.current : 0));
}

void host_app::pause()
{
    impl& s = *impl_;
    finish_due_tracks(s);
    if (s.state != play_state::playing)
        return;
    anchor(s, s.raw_position());
    s.state = play_state::paused;
    s.trace.push_back("on_pause_change 1");
    each_listener(s, [](tessaphon::playback_events* e) { e->on_pause_change(1); });
}

void host_app::unpause()
{
    impl& s = *impl_;
    if (s.state != play_state::paused)
        return;
    s.state = play_state::playing;
    anchor(s, s.anchor_position);
    s.trace.push_back("on_pause_change 0");
    each_listener(s, [](tessaphon::playback_events* e) { e->on_pause_change(0); });
}

void host_app::stop()
{
    impl& s = *impl_;
    finish_due_tracks(s);
    if (s.state == play_state::stopped)
        return;
    end_playback(s, stop_user);
}

void host_app::next()
{
    impl& s = *impl_;
    finish_due_tracks(s);
    if (s.state == play_state::stopped) {
        // Stopped: "next" starts the track after the last one played.
        int n = following(s, true);
        if (n >= 0)
            play(static_cast<std::size_t>(n));
        return;
    }
    int n = following(s, true);
    if (n < 0) {
        end_playback(s, stop_end_of_playlist);
        return;
    }
    play(static_cast<std::size_t>(n));
}

void host_app::seek(double seconds)
{
    impl& s = *impl_;
    finish_due_tracks(s);
    track_handle_object* h = s.current_handle();
    if (s.state == play_state::stopped || h == nullptr)
        return;
    if (!(seconds > 0))
        seconds = 0;
    if (h->data.length_seconds > 0 && seconds > h->data.length_seconds)
        seconds = h->data.length_seconds;
    anchor(s, seconds);
    s.trace.push_back("seek");
    each_listener(s, [&](tessaphon::playback_events* e) { e->reserved7(seconds); });
    finish_due_tracks(s);
}

void host_app::set_volume(std::int32_t hundredths_db)
{
    impl& s = *impl_;
    std::int32_t v = std::clamp<std::int32_t>(hundredths_db, -10000, 0);
    if (v == s.volume)
        return;
    s.volume = v;
    s.trace.push_back("on_volume_change " + std::to_string(v));
    each_listener(s, [&](tessaphon::playback_events* e) { e->on_volume_change(v); });
}

bool host_app::edit_tag(std::size_t index, std::string_view name, std::string_view value)
{
    impl& s = *impl_;
    if (index >= s.playlist.size() || name.empty())
        return false;
    track& t = s.playlist[index]->data;
    auto same = [&](const std::string& n) {
        return n.size() == name.size() && std::equal(n.begin(), n.end(), name.begin(), [](char x, char y) {
                   auto low = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
                   return low(x) == low(y);
               });
    };
    auto found = std::find_if(t.tags.begin(), t.tags.end(), [&](const auto& tag) { return same(tag.first); });
    if (found != t.tags.end())
        found->second = std::string(value);
    else
        t.tags.emplace_back(std::string(name), std::string(value));
    // The player tells about edits of the track it plays; others are just stored.
    if (s.state != play_state::stopped && static_cast<int>(index) == s.current) {
        track_handle_object* h = s.playlist[index].get();
        s.trace.push_back("on_metadata_edit " + std::to_string(index + 1));
        each_listener(s, [&](tessaphon::playback_events* e) { e->on_metadata_edit(h); });
    }
    return true;
}

bool host_app::set_flow_control(std::string_view value)
{
    impl& s = *impl_;
    static const char* const known[] = {flow_default, flow_repeat_playlist, flow_repeat_track, flow_random,
                                        flow_shuffle};
    bool valid = std::any_of(std::begin(known), std::end(known), [&](const char* k) { return value == k; });
    if (!valid)
        return false;
    if (value == s.flow)
        return true;
    s.flow = std::string(value);
    s.shuffle_order.clear();
    set_setting_text(s.flow_setting, s.flow);
    s.trace.push_back(std::string("setting ") + flow_control_name);
    notify_setting(s.flow_setting);
    return true;
}

void host_app::set_stop_after_current(std::int32_t on)
{
    set_stop_after_current_value(*impl_, on);
}

play_state host_app::state() const
{
    return impl_->state;
}
double host_app::position() const
{
    return impl_->position();
}
std::int32_t host_app::volume() const
{
    return impl_->volume;
}
int host_app::current_index() const
{
    return impl_->current;
}
std::string host_app::flow_control() const
{
    return impl_->flow;
}
std::int32_t host_app::stop_after_current() const
{
    return impl_->stop_after_current;
}

void host_app::add_host_setting(host_setting_model model)
{
    add_extra_setting(*impl_, std::move(model));
}

const std::vector<log_entry>& host_app::console() const
{
    return impl_->console;
}

bool host_app::console_contains(std::string_view piece) const
{
    for (const log_entry& e : impl_->console)
        if (e.message.find(piece) != std::string::npos)
            return true;
    return false;
}

reference_report host_app::references() const
{
    return impl_->ledger.report(impl_->problems);
}

std::vector<tessaphon::window> host_app::tracked_windows() const
{
    return impl_->windows;
}

tessaphon::window host_app::main_window_handle() const
{
#ifdef _WIN32
    return impl_->main.handle();
#else
    return nullptr;
#endif
}

#ifdef _WIN32
tessaphon_host::main_window& host_app::window()
{
    return impl_->main;
}
#endif

void host_app::track_host_window(tessaphon::window handle, bool opened)
{
    auto& w = impl_->windows;
    auto found = std::find(w.begin(), w.end(), handle);
    if (opened && found == w.end() && handle != nullptr)
        w.push_back(handle);
    else if (!opened && found != w.end())
        w.erase(found);
}

const std::vector<std::string>& host_app::call_trace() const
{
    return impl_->trace;
}

void host_app::on_console(std::function<void(const log_entry&)> listener)
{
    impl_->console_listeners.push_back(std::move(listener));
}

} // namespace tessaphon_host

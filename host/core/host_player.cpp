// The player the component listens to: its playlist, position and playback order, the events it
// raises, and the passing of time that ends tracks.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/host_app.h"
#include "core/host_internal.h"

#ifdef _WIN32
#include <windows.h>
#else
#include "virtual_system/test_interface.h"
#endif

namespace tessaphon_host {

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

void host_app::previous()
{
    impl& s = *impl_;
    finish_due_tracks(s);
    if (s.playlist.empty())
        return;
    play(static_cast<std::size_t>(s.current > 0 ? s.current - 1 : 0));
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

} // namespace tessaphon_host

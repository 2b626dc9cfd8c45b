// The player: its playlist, position and playback order, the events it raises, and the track ends
// that the passing of time brings.
#include "core/host_player.h"

#include <algorithm>
#include <cmath>
#include <numeric>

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

namespace {
bool same_name(std::string_view a, std::string_view b)
{
    auto low = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return low(x) == low(y); });
}
} // namespace

host_player::host_player(accounting& books, host_console& console, player_events& events, std::uint32_t random_seed)
    : context_{books, console, nullptr}, events_(events), random_(random_seed)
{
}

host_player::~host_player() = default;

// --- where the player is ----------------------------------------------------------------------

double host_player::raw_position() const
{
    if (state_ != play_state::playing)
        return anchor_position_;
    return anchor_position_ + static_cast<double>(host_clock_ms() - anchor_clock_) / 1000.0;
}

double host_player::position() const
{
    if (state_ == play_state::stopped)
        return 0;
    double p = raw_position();
    track_handle_object* h = current_handle();
    if (h != nullptr && h->data.length_seconds > 0 && p > h->data.length_seconds)
        return h->data.length_seconds;
    return p;
}

track_handle_object* host_player::current_handle() const
{
    if (current_ < 0 || static_cast<std::size_t>(current_) >= playlist_.size())
        return nullptr;
    return playlist_[static_cast<std::size_t>(current_)].get();
}

track_handle_object* host_player::handle_for(const std::string& path, std::int32_t subsong)
{
    // One handle per location, as the player's library keeps one record per file.
    for (const auto& h : playlist_)
        if (h->data.path == path && h->data.subsong == subsong)
            return h.get();
    for (const auto& h : other_handles_)
        if (h->data.path == path && h->data.subsong == subsong)
            return h.get();
    track t;
    t.path = path;
    t.subsong = subsong;
    ledger_entry& entry = context_.books.open("track handle \"" + path + "\"");
    other_handles_.push_back(std::make_unique<track_handle_object>(context_, entry, std::move(t)));
    return other_handles_.back().get();
}

void host_player::check_info_reads()
{
    for (const auto& h : playlist_)
        if (h->info_reads_open != 0)
            context_.books.problem("track handle \"" + h->data.path + "\": info read begun and never ended");
}

// --- the passing of time ----------------------------------------------------------------------

void host_player::anchor(double position)
{
    anchor_position_ = position;
    anchor_clock_ = host_clock_ms();
}

// Starts a track from its beginning; the caller has sent any stop first.
void host_player::begin_track(int index)
{
    current_ = index;
    state_ = play_state::playing;
    anchor(0);
    if (track_handle_object* h = current_handle())
        events_.new_track(h, current_ + 1);
}

void host_player::end_playback(std::int32_t reason)
{
    state_ = play_state::stopped;
    anchor(0);
    events_.stopped(reason);
}

void host_player::reshuffle()
{
    shuffle_order_.resize(playlist_.size());
    std::iota(shuffle_order_.begin(), shuffle_order_.end(), 0);
    std::shuffle(shuffle_order_.begin(), shuffle_order_.end(), random_);
    shuffle_next_ = 0;
}

// The track after the current one in the playback order, or -1 when the order ends here.
// `by_user`: the user asked for the next track (repeating one track does not hold them back).
int host_player::following(bool by_user)
{
    int n = static_cast<int>(playlist_.size());
    if (n == 0)
        return -1;
    int at = current_;
    if (flow_ == flow_repeat_track && !by_user)
        return at >= 0 ? at : 0;
    if (flow_ == flow_repeat_playlist || flow_ == flow_repeat_track)
        return (at + 1) % n;
    if (flow_ == flow_random)
        return static_cast<int>(random_() % static_cast<std::uint32_t>(n));
    if (flow_ == flow_shuffle) {
        if (shuffle_order_.size() != playlist_.size() || shuffle_next_ >= shuffle_order_.size())
            reshuffle();
        return shuffle_order_[shuffle_next_++];
    }
    return at + 1 < n ? at + 1 : -1;
}

// The playing track reached its end: the next one starts at once (no stop in between), or the
// player stops with reason 1 at the end of the order or when told to stop after this track.
void host_player::track_finished()
{
    if (stop_after_current_ != 0) {
        end_playback(stop_end_of_playlist);
        // The request is used up, as in the player.
        set_stop_after_current(0);
        return;
    }
    int next = following(false);
    if (next < 0) {
        end_playback(stop_end_of_playlist);
        return;
    }
    begin_track(next);
}

std::int64_t host_player::ms_to_track_end() const
{
    track_handle_object* h = current_handle();
    if (state_ != play_state::playing || h == nullptr || !(h->data.length_seconds > 0))
        return -1;
    double left = (h->data.length_seconds - raw_position()) * 1000.0;
    if (left <= 0)
        return 0;
    if (left > 1.0e15)
        return static_cast<std::int64_t>(1.0e15);
    return static_cast<std::int64_t>(std::ceil(left));
}

void host_player::finish_due_tracks()
{
    // Each pass starts a track from 0, so a due end cannot repeat without time passing; the cap is
    // for playlists of tracks shorter than a millisecond.
    for (int guard = 0; guard < 1000 && ms_to_track_end() == 0; ++guard)
        track_finished();
}

// --- what a person does -----------------------------------------------------------------------

void host_player::set_playlist(std::vector<track> tracks)
{
    if (state_ != play_state::stopped)
        end_playback(stop_user);
    for (auto& h : playlist_)
        retired_.push_back(std::move(h));
    playlist_.clear();
    current_ = -1;
    shuffle_order_.clear();
    ++revision_;
    for (track& t : tracks)
        add_track(std::move(t));
}

void host_player::add_track(track t)
{
    ledger_entry& ledger = context_.books.open("track handle \"" + t.path + "\"");
    playlist_.push_back(std::make_unique<track_handle_object>(context_, ledger, std::move(t)));
    ++revision_;
}

std::vector<track> host_player::playlist() const
{
    std::vector<track> out;
    for (const auto& h : playlist_)
        out.push_back(h->data);
    return out;
}

bool host_player::play(std::size_t index)
{
    if (index >= playlist_.size())
        return false;
    finish_due_tracks();
    // Another track requested while one plays: the player stops it for that reason first.
    if (state_ != play_state::stopped)
        end_playback(stop_new_track);
    begin_track(static_cast<int>(index));
    return true;
}

bool host_player::play()
{
    if (state_ == play_state::paused) {
        unpause();
        return true;
    }
    return play(static_cast<std::size_t>(current_ >= 0 ? current_ : 0));
}

void host_player::pause()
{
    finish_due_tracks();
    if (state_ != play_state::playing)
        return;
    anchor(raw_position());
    state_ = play_state::paused;
    events_.pause_changed(1);
}

void host_player::unpause()
{
    if (state_ != play_state::paused)
        return;
    state_ = play_state::playing;
    anchor(anchor_position_);
    events_.pause_changed(0);
}

void host_player::stop()
{
    finish_due_tracks();
    if (state_ == play_state::stopped)
        return;
    end_playback(stop_user);
}

void host_player::next()
{
    finish_due_tracks();
    if (state_ == play_state::stopped) {
        // Stopped: "next" starts the track after the last one played.
        int n = following(true);
        if (n >= 0)
            play(static_cast<std::size_t>(n));
        return;
    }
    int n = following(true);
    if (n < 0) {
        end_playback(stop_end_of_playlist);
        return;
    }
    play(static_cast<std::size_t>(n));
}

void host_player::previous()
{
    finish_due_tracks();
    if (playlist_.empty())
        return;
    play(static_cast<std::size_t>(current_ > 0 ? current_ - 1 : 0));
}

void host_player::seek(double seconds)
{
    finish_due_tracks();
    track_handle_object* h = current_handle();
    if (state_ == play_state::stopped || h == nullptr)
        return;
    if (!(seconds > 0))
        seconds = 0;
    if (h->data.length_seconds > 0 && seconds > h->data.length_seconds)
        seconds = h->data.length_seconds;
    anchor(seconds);
    events_.seeked(seconds);
    finish_due_tracks();
}

void host_player::set_volume(std::int32_t hundredths_db)
{
    std::int32_t v = std::clamp<std::int32_t>(hundredths_db, -10000, 0);
    if (v == volume_)
        return;
    volume_ = v;
    events_.volume_changed(v);
}

bool host_player::edit_tag(std::size_t index, std::string_view name, std::string_view value)
{
    if (index >= playlist_.size() || name.empty())
        return false;
    track& t = playlist_[index]->data;
    auto found =
        std::find_if(t.tags.begin(), t.tags.end(), [&](const auto& tag) { return same_name(tag.first, name); });
    if (found != t.tags.end())
        found->second = std::string(value);
    else
        t.tags.emplace_back(std::string(name), std::string(value));
    ++revision_;
    // The player tells about edits of the track it plays; others are just stored.
    if (state_ != play_state::stopped && static_cast<int>(index) == current_)
        events_.tag_edited(playlist_[index].get(), static_cast<int>(index) + 1);
    return true;
}

bool host_player::set_flow_control(std::string_view value)
{
    static const char* const known[] = {flow_default, flow_repeat_playlist, flow_repeat_track, flow_random,
                                        flow_shuffle};
    bool valid = std::any_of(std::begin(known), std::end(known), [&](const char* k) { return value == k; });
    if (!valid)
        return false;
    if (value == flow_)
        return true;
    flow_ = std::string(value);
    shuffle_order_.clear();
    events_.flow_control_changed(flow_);
    return true;
}

void host_player::set_stop_after_current(std::int32_t on)
{
    on = on != 0 ? 1 : 0;
    if (on == stop_after_current_)
        return;
    stop_after_current_ = on;
    events_.stop_after_current_changed(on);
}

} // namespace tessaphon_host

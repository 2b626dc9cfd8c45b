// The application: the parts made in order, the components' life, and the passing of time.
#include "core/host_app.h"

#include <algorithm>
#include <cstdio>

#include "core/playlist_file.h"

#ifdef _WIN32
#include <windows.h>
#else
#include "virtual_system/test_interface.h"
#endif

namespace tessaphon_host {

// --- the player's events ----------------------------------------------------------------------

void host_app::relay::new_track(track_handle_object* track, int number)
{
    app_.books_.trace("on_new_track " + std::to_string(number));
    app_.components_.tell([&](tessaphon::playback_events* e) { e->on_new_track(track); });
}

void host_app::relay::stopped(std::int32_t reason)
{
    app_.books_.trace("on_stop " + std::to_string(reason));
    app_.components_.tell([&](tessaphon::playback_events* e) { e->on_stop(reason); });
}

void host_app::relay::pause_changed(std::int32_t paused)
{
    app_.books_.trace("on_pause_change " + std::to_string(paused));
    app_.components_.tell([&](tessaphon::playback_events* e) { e->on_pause_change(paused); });
}

void host_app::relay::seeked(double seconds)
{
    app_.books_.trace("seek");
    app_.components_.tell([&](tessaphon::playback_events* e) { e->reserved7(seconds); });
}

void host_app::relay::volume_changed(std::int32_t hundredths_db)
{
    app_.books_.trace("on_volume_change " + std::to_string(hundredths_db));
    app_.components_.tell([&](tessaphon::playback_events* e) { e->on_volume_change(hundredths_db); });
}

void host_app::relay::tag_edited(track_handle_object* track, int number)
{
    app_.books_.trace("on_metadata_edit " + std::to_string(number));
    app_.components_.tell([&](tessaphon::playback_events* e) { e->on_metadata_edit(track); });
}

void host_app::relay::flow_control_changed(const std::string& value)
{
    app_.services_.change_flow_control(value);
}

void host_app::relay::stop_after_current_changed(std::int32_t on)
{
    app_.services_.change_stop_after_current(on);
}

// --- life ---------------------------------------------------------------------------------------

host_app::host_app(host_options options)
    : options_(std::move(options)), console_(options_.echo_console), relay_(*this),
      player_(books_, console_, relay_, options_.random_seed), services_(options_, books_, console_, player_),
      components_(books_), profile_(options_.profile_dir)
{
}

host_app::~host_app()
{
    unload();
    if (options_.debug_refs)
        std::printf("%s", references().text().c_str());
}

bool host_app::load(const std::string& component_path, std::string* error)
{
    std::string why;
    auto fail = [&](std::string text) {
        if (error != nullptr)
            *error = std::move(text);
        return false;
    };
    if (components_.loaded())
        return fail("a component is already loaded");
    if (!components_.open(component_path, services_.callback(), why))
        return fail(why);
    read_settings(0);
    return true;
}

bool host_app::add_component(const std::string& component_path, std::string* error)
{
    auto fail = [&](std::string text) {
        if (error != nullptr)
            *error = std::move(text);
        return false;
    };
    if (!components_.loaded())
        return fail("load the first component first");
    if (components_.started())
        return fail("the host has already started its components");
    std::string why;
    if (!components_.open(component_path, services_.callback(), why))
        return fail(why);
    read_settings(components_.count() - 1);
    return true;
}

void host_app::read_settings(std::size_t index)
{
    std::string note;
    profile_.read_settings(components_.all()[index].stem, components_.block(index), note);
    if (!note.empty())
        console_.log(host_console_severity, note);
}

void host_app::restore_playlist()
{
    std::vector<track> kept;
    std::vector<std::string> notes;
    bool found = profile_.read_playlist(kept, notes);
    for (std::string& n : notes)
        console_.log(host_console_severity, std::move(n));
    player_.set_playlist(found ? std::move(kept) : demo_playlist());
    restored_revision_ = player_.revision();
}

bool host_app::keep_playlist()
{
    std::string why;
    if (profile_.write_playlist(player_.playlist(), player_.revision() != restored_revision_, why))
        return true;
    console_.log(3, "the playlist was not kept: " + why);
    return false;
}

void host_app::start()
{
    components_.start();
}

bool host_app::shutdown()
{
    if (!components_.started())
        return true;
    components_.shutdown();
    return save_profile();
}

bool host_app::save_profile()
{
    if (!components_.loaded())
        return true;
    bool saved = true;
    for (std::size_t i = 0; i < components_.count(); ++i) {
        std::vector<std::uint8_t>& block = components_.block(i);
        block = components_.save_settings(i);
        saved = profile_.write_settings(components_.all()[i].stem, block) && saved;
    }
    return saved;
}

void host_app::unload()
{
    if (!components_.loaded())
        return;
    shutdown();
    components_.give_back_all();
    services_.check_watches();
    services_.close_tracked_windows(true);
    services_.check_windows();
    player_.check_info_reads();
    components_.unload_all();
}

void host_app::set_component_setting(std::string_view key, std::int32_t value)
{
    components_.set_setting(key, value);
}

void host_app::set_component_setting(std::string_view key, std::string_view text)
{
    components_.set_setting(key, text);
}

reference_report host_app::references() const
{
    return books_.report(static_cast<std::int64_t>(std::max<std::size_t>(1, components_.peak())));
}

// --- time -------------------------------------------------------------------------------------

#ifdef _WIN32
// Every message waiting, the dialog keys going to the tracked windows; `quit` when WM_QUIT came
// (it is posted again for the outer loop).
void host_app::pump_dialog_messages(bool& quit)
{
    quit = false;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam)); // leave it for the outer loop
            quit = true;
            return;
        }
        bool handled = false;
        // Copy: a dialog may close (and leave the list) while handling the message.
        std::vector<tessaphon::window> windows = services_.tracked_windows();
        for (HWND w : windows)
            if (IsWindow(w) && IsDialogMessageW(w, &msg)) {
                handled = true;
                break;
            }
        if (!handled) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        player_.finish_due_tracks();
    }
}
#else
void host_app::pump_dialog_messages(bool& quit)
{
    quit = false;
}
#endif

void host_app::advance(std::uint32_t ms)
{
#ifdef _WIN32
    std::uint64_t deadline = host_clock_ms() + ms;
    for (;;) {
        bool quit = false;
        pump_dialog_messages(quit);
        if (quit)
            return;
        player_.finish_due_tracks();
        std::uint64_t now = host_clock_ms();
        if (now >= deadline)
            break;
        std::uint64_t wait = deadline - now;
        std::int64_t to_end = player_.ms_to_track_end();
        if (to_end >= 0 && static_cast<std::uint64_t>(to_end) < wait)
            wait = static_cast<std::uint64_t>(to_end);
        MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(wait), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
#else
    // Step to each track end so that a track change falls between the timer calls due before it
    // and those due after it, as it would in real time.
    std::uint64_t left = ms;
    player_.finish_due_tracks();
    while (left > 0) {
        std::uint64_t step = left;
        std::int64_t to_end = player_.ms_to_track_end();
        if (to_end > 0 && static_cast<std::uint64_t>(to_end) < step)
            step = static_cast<std::uint64_t>(to_end);
        posix_clock_advance(step);
        left -= step;
        player_.finish_due_tracks();
    }
#endif
}

void host_app::run_until_quit()
{
#ifdef _WIN32
    for (;;) {
        bool quit = false;
        pump_dialog_messages(quit);
        if (quit) {
            MSG msg;
            PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
            return;
        }
        std::int64_t to_end = player_.ms_to_track_end();
        DWORD wait = to_end < 0 ? INFINITE : static_cast<DWORD>(std::min<std::int64_t>(to_end, 0x7FFFFFFF));
        MsgWaitForMultipleObjectsEx(0, nullptr, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        player_.finish_due_tracks();
    }
#endif
}

} // namespace tessaphon_host

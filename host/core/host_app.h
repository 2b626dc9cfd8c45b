#pragma once
// The player as a small application: it loads the components, offers them its services, plays, and
// keeps its profile. Its parts are classes of their own, reached through it: the player (playlist
// and playback), the loaded components, the host services and the console, the profile. The
// program `tessaphon`, the session runner and the tests all use it in-process.
//
// Everything runs on the thread that made the host_app (the host's main thread), as in the real
// player. One host_app per process: the component keeps the host's callback in a global.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/accounting.h"
#include "core/components.h"
#include "core/host_console.h"
#include "core/host_player.h"
#include "core/host_profile.h"
#include "core/host_types.h"
#include "core/service_objects.h"
#include "core/settings_block.h"

namespace tessaphon_host {

class host_app {
public:
    explicit host_app(host_options options = {});
    ~host_app();
    host_app(const host_app&) = delete;
    host_app& operator=(const host_app&) = delete;

    // --- the components' life ---------------------------------------------------------------
    // Loads the library, calls its export once, checks the interface version and walks the
    // registry; reads the component's settings file from the profile if there is one. False with
    // a message in `error` (and nothing loaded) on failure.
    bool load(const std::string& component_path, std::string* error = nullptr);
    // Loads one more component beside the first (after load(), before start()), as the player
    // loads every library of its components folder. It gets its own settings file and stored
    // block (read from the profile), its start/stop and playback_events services join the first
    // one's, its page and menu commands join the first one's. False with a message in `error`
    // (and nothing loaded) on failure.
    bool add_component(const std::string& component_path, std::string* error = nullptr);
    bool loaded() const { return components_.loaded(); }
    // load_settings with the stored blocks, set_module_names, then on_start of every start/stop
    // service in registry order.
    void start();
    bool started() const { return components_.started(); }
    // on_shutdown of every start/stop service, then save_settings into the stored blocks and the
    // profile. False when a profile file could not be written (the old one is then left whole).
    bool shutdown();
    // Writes the settings as the components would save them now into the profile (when there is
    // one), without stopping anything, so that a crash later loses nothing; false when a file
    // could not be written.
    bool save_profile();
    // Gives back every reference the host holds on the components and unloads the libraries.
    // shutdown() first if still started.
    void unload();
    // Moves time on: natively the virtual clock (firing the component's timers), on Windows the
    // real message loop for that long. Playback position and track ends follow.
    void advance(std::uint32_t ms);
    // Windows: the message loop until the main window closes (or WM_QUIT). Natively returns at once.
    void run_until_quit();

    // The playlist kept in the profile into the player, else the demo tracks; what could not be
    // read of it is said on the console.
    void restore_playlist();
    // Keeps the player's playlist in the profile: not over a file that did not read whole unless
    // the person changed the playlist since restore_playlist. False, said on the console, when it
    // could not be written.
    bool keep_playlist();

    // Edits one record of the first component's stored block before start (see
    // loaded_components::set_setting): what sessions and tests set up first.
    void set_component_setting(std::string_view key, std::int32_t value);
    void set_component_setting(std::string_view key, std::string_view text);

    // --- its parts --------------------------------------------------------------------------
    host_player& player() { return player_; }
    const host_player& player() const { return player_; }
    loaded_components& components() { return components_; }
    host_services& services() { return services_; }
    host_console& console() { return console_; }
    const host_console& console() const { return console_; }
    host_profile& profile() { return profile_; }

    // --- accounting -------------------------------------------------------------------------
    reference_report references() const;
    // Every call the host made into the component, in order, as short texts ("load_settings 412",
    // "on_start #1", "on_stop 2", "on_new_track 1" (playlist position from 1)...), for order tests
    // and debugging.
    const std::vector<std::string>& call_trace() const { return books_.calls(); }

private:
    // The player's events, handed on to the components and the host settings.
    class relay final : public player_events {
    public:
        explicit relay(host_app& app) : app_(app) {}
        void new_track(track_handle_object* track, int number) override;
        void stopped(std::int32_t reason) override;
        void pause_changed(std::int32_t paused) override;
        void seeked(double seconds) override;
        void volume_changed(std::int32_t hundredths_db) override;
        void tag_edited(track_handle_object* track, int number) override;
        void flow_control_changed(const std::string& value) override;
        void stop_after_current_changed(std::int32_t on) override;

    private:
        host_app& app_;
    };

    void pump_dialog_messages(bool& quit);
    // Reads the stored block of the component at `index` from the profile.
    void read_settings(std::size_t index);

    host_options options_;
    accounting books_;
    host_console console_;
    relay relay_;
    host_player player_;
    host_services services_;
    loaded_components components_;
    host_profile profile_;
    std::uint64_t restored_revision_ = 0; // the player's playlist as restored
};

} // namespace tessaphon_host

#pragma once
// The components the player loaded: each one's library, its registry, the block of settings the
// host keeps for it, and the references the host takes on its services. The first one loaded is
// "the component" wherever one is meant; every one's start/stop and playback_events services hear
// every broadcast, and every one's page and menu commands are offered.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/accounting.h"
#include "core/module_loader.h"
#include "tessaphon/component_services.h"
#include "tessaphon/host_callback.h"
#include "tessaphon/service_entry.h"

namespace tessaphon_host {

// A reference the host holds on one of a component's service objects.
struct component_ref {
    tessaphon::service_object* object = nullptr;
    ledger_entry* ledger = nullptr;
};

struct loaded_component {
    loaded_module module;
    std::string path;
    // The file name without folder and extension ("scribbet"), which names its settings file.
    std::string stem;
    tessaphon::host_link* link = nullptr;
    std::vector<tessaphon::service_entry*> entries;
    // The block handed over at start (what was saved last, or what was set). The first
    // component's is the host's `stored_settings()` instead, which outlives its library.
    std::vector<std::uint8_t> stored;
    component_ref info, prefs, menu; // taken on first use
    // A component's further pages (a page under its own first one), also taken on first use.
    std::vector<component_ref> more_pages;
};

// The component's file name without folder and extension.
std::string module_stem(const std::string& path);

class loaded_components {
public:
    explicit loaded_components(accounting& books) : books_(books) {}
    loaded_components(const loaded_components&) = delete;
    loaded_components& operator=(const loaded_components&) = delete;

    // Loads the library, calls its export once with `callback`, checks the interface version and
    // walks the registry; the component joins the others. False with a message in `error` (and
    // nothing loaded) on failure.
    bool open(const std::string& path, tessaphon::host_callback* callback, std::string& error);
    std::size_t count() const { return loaded_.size(); }
    bool loaded() const { return !loaded_.empty(); }
    std::vector<loaded_component>& all() { return loaded_; }
    // The most loaded at once, for the reference report.
    std::size_t peak() const { return peak_; }

    // --- the first component ------------------------------------------------------------
    tessaphon::host_link* link() const;
    // Every registry entry in walk order.
    std::vector<tessaphon::service_entry*> entries() const;
    // Its block: set before it loads, read from the profile at load, kept after it unloads.
    const std::vector<std::uint8_t>& stored_settings() const { return first_stored_; }
    void set_stored_settings(std::vector<std::uint8_t> bytes) { first_stored_ = std::move(bytes); }
    // Edits one record of the stored block (replacing a record of that key, or adding one).
    // For use before start; the component sees it at load_settings.
    void set_setting(std::string_view key, std::int32_t value);
    void set_setting(std::string_view key, std::string_view text);
    // The host's reference on the component's service (created on first use, given back at
    // unload); null when the component has no such entry.
    tessaphon::component_info* component_info();
    tessaphon::prefs_page* prefs_page();
    tessaphon::menu_command* menu_command();
    // component_info's texts through a host text object.
    std::string name();
    std::string version();
    std::string about();
    std::string module_name();
    // Settings as the first component would save them right now (no file written).
    std::vector<std::uint8_t> save_settings();

    // --- all of them --------------------------------------------------------------------
    // The page of every component that has one, in load order.
    std::vector<tessaphon::prefs_page*> prefs_pages();
    // "Submenu/Command" paths of every menu command of every component, and running one by path
    // (case-insensitive; the first component that has it).
    std::vector<std::string> menu_paths();
    bool run_menu_command(std::string_view path);
    // The stored block of the component at `index` (the first one's is stored_settings()).
    std::vector<std::uint8_t>& block(std::size_t index);
    // save_settings of the component at `index`, as it would save them now.
    std::vector<std::uint8_t> save_settings(std::size_t index);

    // load_settings with each stored block and set_module_names, then on_start of every start/stop
    // service in registry order (the references are taken on the first start).
    void start();
    bool started() const { return started_; }
    // on_shutdown of every start/stop service.
    void shutdown();
    // Every playback_events service while started.
    template <class Call> void tell(Call call)
    {
        if (!started_)
            return;
        for (const component_ref& r : events_)
            if (r.object != nullptr)
                call(static_cast<tessaphon::playback_events*>(r.object));
    }
    // Gives back every reference the host holds on the components' services.
    void give_back_all();
    // Unloads every library, the last loaded first.
    void unload_all();

private:
    component_ref take(tessaphon::service_entry* entry, const std::string& label);
    void give_back(component_ref& ref);
    template <class Service> Service* lazy_service(loaded_component& c, component_ref& ref, const tessaphon::guid& cls);
    std::vector<tessaphon::menu_command*> all_menus();

    accounting& books_;
    std::vector<loaded_component> loaded_;
    std::vector<std::uint8_t> first_stored_;
    std::vector<component_ref> start_stop_;    // in registry order, taken at start
    std::vector<component_ref> events_;        // playback_events, taken at start
    std::vector<component_ref> released_refs_; // kept for the report after unload
    bool started_ = false;
    std::size_t peak_ = 0;
};

} // namespace tessaphon_host

// The host's life cycle (load, start, shutdown, unload) and what tests ask of it.
#include "core/host_app.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "core/host_internal.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace tessaphon_host {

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

tessaphon::service_entry* first_entry(const std::vector<tessaphon::service_entry*>& entries, const tessaphon::guid& cls)
{
    for (tessaphon::service_entry* e : entries)
        if (e->class_guid == cls)
            return e;
    return nullptr;
}

// The component's service of that class, taken on first use from `entries`.
template <class Service>
Service* lazy_service(host_state& s, component_ref& ref, const tessaphon::guid& cls,
                      const std::vector<tessaphon::service_entry*>& entries)
{
    if (ref.object == nullptr && s.link != nullptr) {
        if (tessaphon::service_entry* e = first_entry(entries, cls))
            ref = take(s, e, class_label(cls));
    }
    return static_cast<Service*>(ref.object);
}

// Loads the library, calls its export once, checks the interface version and walks the registry.
bool open_component(host_state& s, const std::string& path, loaded_module& module, tessaphon::host_link*& link,
                    std::vector<tessaphon::service_entry*>& entries, std::string& error)
{
    if (!load_module(path, module, error))
        return false;
    s.trace.push_back("tessaphon_get_interface");
    link = module.entry(s.host_callback(), module.instance());
    auto fail = [&](std::string text) {
        unload_module(module);
        link = nullptr;
        entries.clear();
        error = std::move(text);
        return false;
    };
    if (link == nullptr)
        return fail(path + ": the export returned no host_link");
    s.trace.push_back("interface_version");
    std::int32_t version = link->interface_version();
    if (version != tessaphon::contract_version)
        return fail(path + ": interface version " + std::to_string(version) + ", expected " +
                    std::to_string(tessaphon::contract_version));
    s.trace.push_back("get_services");
    std::set<tessaphon::service_entry*> seen;
    for (tessaphon::service_entry* e = link->get_services(); e != nullptr; e = e->next) {
        if (!seen.insert(e).second || entries.size() >= 4096)
            return fail(path + ": the service registry does not end");
        entries.push_back(e);
    }
    return true;
}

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
    tessaphon::host_link* link = nullptr;
    std::vector<tessaphon::service_entry*> entries;
    if (!open_component(s, component_path, module, link, entries, why))
        return fail(why);
    s.module = module;
    s.module_path = component_path;
    s.module_stem = module_stem(component_path);
    s.link = link;
    s.entries = std::move(entries);
    s.peak_components = std::max<std::size_t>(s.peak_components, 1);
    read_profile_settings(s);
    return true;
}

bool host_app::add_component(const std::string& component_path, std::string* error)
{
    impl& s = *impl_;
    auto fail = [&](std::string text) {
        if (error != nullptr)
            *error = std::move(text);
        return false;
    };
    if (s.link == nullptr)
        return fail("load the first component first");
    if (s.started)
        return fail("the host has already started its components");
    further_component c;
    std::string why;
    if (!open_component(s, component_path, c.module, c.link, c.entries, why))
        return fail(why);
    c.path = component_path;
    c.stem = module_stem(component_path);
    read_profile_settings(s, c.stem, c.stored);
    s.further.push_back(std::move(c));
    s.peak_components = std::max(s.peak_components, 1 + s.further.size());
    return true;
}

std::size_t host_app::component_count() const
{
    return impl_->link == nullptr ? 0 : 1 + impl_->further.size();
}

bool host_app::loaded() const
{
    return impl_->link != nullptr;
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
    for (further_component& c : s.further) {
        s.trace.push_back("load_settings " + std::to_string(c.stored.size()) + " (" + c.stem + ")");
        c.link->load_settings(c.stored.empty() ? nullptr : c.stored.data(), static_cast<std::int32_t>(c.stored.size()));
        s.trace.push_back("set_module_names (" + c.stem + ")");
        c.link->set_module_names(c.path.c_str(), c.stem.c_str());
    }
    int n = 0;
    // A restart after shutdown() uses the references taken the first time.
    bool first_start = s.start_stop.empty() && s.events.empty();
    auto take_services = [&](const std::vector<tessaphon::service_entry*>& entries) {
        for (tessaphon::service_entry* e : entries) {
            if (e->class_guid == tessaphon::start_stop_class)
                s.start_stop.push_back(take(s, e, "start/stop service #" + std::to_string(++n)));
            else if (e->class_guid == tessaphon::playback_events_class)
                s.events.push_back(take(s, e, "playback_events"));
        }
    };
    if (first_start) {
        take_services(s.entries);
        for (const further_component& c : s.further)
            take_services(c.entries);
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
    return save_profile();
}

bool host_app::save_profile()
{
    impl& s = *impl_;
    if (s.link == nullptr)
        return true;
    s.stored = save_component_settings();
    bool saved = write_profile_settings(s);
    for (further_component& c : s.further) {
        c.stored = saved_settings_block(s, c.link);
        saved = write_profile_settings(s, c.stem, c.stored) && saved;
    }
    return saved;
}

const std::string& host_app::profile_folder() const
{
    return impl_->options.profile_dir;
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
    for (further_component& c : s.further) {
        give_back(s, c.prefs);
        give_back(s, c.menu);
    }
    check_setting_watches(s);
#ifdef _WIN32
    close_tracked_windows(s, true);
#endif
    if (!s.windows.empty())
        s.problem("dialog tracker: " + std::to_string(s.windows.size()) + " window(s) still registered at unload");
    for (std::size_t i = 0; i < s.further_tracker_windows.size(); ++i)
        if (!s.further_tracker_windows[i].empty())
            s.problem("dialog tracker " + std::to_string(i + 2) + ": " +
                      std::to_string(s.further_tracker_windows[i].size()) + " window(s) still registered at unload");
    for (const auto& h : s.playlist)
        if (h->info_reads_open != 0)
            s.problem("track handle \"" + h->data.path + "\": info read begun and never ended");
    s.link = nullptr;
    s.entries.clear();
    // The last loaded goes first, as in any stack of libraries.
    for (auto c = s.further.rbegin(); c != s.further.rend(); ++c)
        unload_module(c->module);
    s.further.clear();
    unload_module(s.module);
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
    return lazy_service<tessaphon::component_info>(*impl_, impl_->info, tessaphon::component_info_class,
                                                   impl_->entries);
}

tessaphon::prefs_page* host_app::prefs_page()
{
    return lazy_service<tessaphon::prefs_page>(*impl_, impl_->prefs, tessaphon::prefs_page_class, impl_->entries);
}

std::vector<tessaphon::prefs_page*> host_app::prefs_pages()
{
    std::vector<tessaphon::prefs_page*> pages;
    if (tessaphon::prefs_page* first = prefs_page())
        pages.push_back(first);
    for (further_component& c : impl_->further)
        if (auto* page = lazy_service<tessaphon::prefs_page>(*impl_, c.prefs, tessaphon::prefs_page_class, c.entries))
            pages.push_back(page);
    return pages;
}

tessaphon::menu_command* host_app::menu_command()
{
    return lazy_service<tessaphon::menu_command>(*impl_, impl_->menu, tessaphon::menu_command_class, impl_->entries);
}

namespace {
// The menu command service of every component, in load order.
std::vector<tessaphon::menu_command*> all_menus(host_app& app, host_state& s)
{
    std::vector<tessaphon::menu_command*> menus;
    if (tessaphon::menu_command* first = app.menu_command())
        menus.push_back(first);
    for (further_component& c : s.further)
        if (auto* m = lazy_service<tessaphon::menu_command>(s, c.menu, tessaphon::menu_command_class, c.entries))
            menus.push_back(m);
    return menus;
}
} // namespace

std::vector<std::string> host_app::menu_paths()
{
    std::vector<std::string> out;
    for (tessaphon::menu_command* m : all_menus(*this, *impl_)) {
        std::int32_t n = m->command_count();
        for (std::int32_t i = 0; i < n && i < 1024; ++i) {
            string_text path;
            if (m->copy_command_path(i, nullptr, &path, nullptr))
                out.push_back(path.text);
        }
    }
    return out;
}

bool host_app::run_menu_command(std::string_view path)
{
    auto same = [](std::string_view a, std::string_view b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   auto low = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
                   return low(x) == low(y);
               });
    };
    for (tessaphon::menu_command* m : all_menus(*this, *impl_)) {
        std::int32_t n = m->command_count();
        for (std::int32_t i = 0; i < n && i < 1024; ++i) {
            string_text text;
            if (m->copy_command_path(i, nullptr, &text, nullptr) && same(text.text, path)) {
                impl_->trace.push_back("run_command " + text.text);
                m->run_command(i, nullptr, nullptr);
                return true;
            }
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
    string_text out;
    get(info, &out);
    return out.text;
}
} // namespace

std::string host_app::component_name()
{
    return info_text(*this, [](tessaphon::component_info* i, string_text* o) { i->get_name(o); });
}
std::string host_app::component_version()
{
    return info_text(*this, [](tessaphon::component_info* i, string_text* o) { i->get_version(o); });
}
std::string host_app::component_about()
{
    return info_text(*this, [](tessaphon::component_info* i, string_text* o) { i->get_about(o); });
}
std::string host_app::component_module_name()
{
    return info_text(*this, [](tessaphon::component_info* i, string_text* o) { i->get_module_name(o); });
}

void host_app::add_host_setting(host_setting_model model)
{
    add_extra_setting(*impl_, std::move(model));
}

const std::vector<log_entry>& host_app::console() const
{
    return impl_->console;
}

void host_app::log(std::int32_t severity, std::string message)
{
    impl_->add_console({severity, std::move(message), host_console_source, {}});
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
    return impl_->ledger.report(impl_->problems,
                                static_cast<std::int64_t>(std::max<std::size_t>(1, impl_->peak_components)));
}

std::vector<tessaphon::window> host_app::tracked_windows(std::size_t tracker) const
{
    if (tracker == 0)
        return impl_->windows;
    if (tracker - 1 < impl_->further_tracker_windows.size())
        return impl_->further_tracker_windows[tracker - 1];
    return {};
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

void host_app::copy_fixed_title(const std::string* text)
{
    impl_->copy_fixed_title = text != nullptr;
    impl_->fixed_title = text != nullptr ? *text : std::string();
}

void host_app::keep_extra_fields(bool on)
{
    impl_->keep_fields = on;
}

const std::string& host_app::last_extra_fields() const
{
    return impl_->kept_fields;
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

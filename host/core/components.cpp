// The loaded components: their libraries, registries and stored blocks, and the references the
// host takes on their services.
#include "core/components.h"

#include <algorithm>
#include <set>

#include "core/settings_block.h"
#include "core/string_text.h"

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

tessaphon::service_entry* first_entry(const std::vector<tessaphon::service_entry*>& entries, const tessaphon::guid& cls)
{
    for (tessaphon::service_entry* e : entries)
        if (e->class_guid == cls)
            return e;
    return nullptr;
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

bool same_ignoring_case(std::string_view a, std::string_view b)
{
    auto low = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return low(x) == low(y); });
}

} // namespace

std::string module_stem(const std::string& path)
{
    std::size_t sep = path.find_last_of("/\\");
    std::string name = sep == std::string::npos ? path : path.substr(sep + 1);
    std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    return name;
}

bool loaded_components::open(const std::string& path, tessaphon::host_callback* callback, std::string& error)
{
    loaded_component c;
    if (!load_module(path, c.module, error))
        return false;
    books_.trace("tessaphon_get_interface");
    c.link = c.module.entry(callback, c.module.instance());
    auto fail = [&](std::string text) {
        unload_module(c.module);
        error = std::move(text);
        return false;
    };
    if (c.link == nullptr)
        return fail(path + ": the export returned no host_link");
    books_.trace("interface_version");
    std::int32_t version = c.link->interface_version();
    if (version != tessaphon::contract_version)
        return fail(path + ": interface version " + std::to_string(version) + ", expected " +
                    std::to_string(tessaphon::contract_version));
    books_.trace("get_services");
    std::set<tessaphon::service_entry*> seen;
    for (tessaphon::service_entry* e = c.link->get_services(); e != nullptr; e = e->next) {
        if (!seen.insert(e).second || c.entries.size() >= 4096)
            return fail(path + ": the service registry does not end");
        c.entries.push_back(e);
    }
    c.path = path;
    c.stem = module_stem(path);
    loaded_.push_back(std::move(c));
    peak_ = std::max(peak_, loaded_.size());
    return true;
}

tessaphon::host_link* loaded_components::link() const
{
    return loaded_.empty() ? nullptr : loaded_.front().link;
}

std::vector<tessaphon::service_entry*> loaded_components::entries() const
{
    return loaded_.empty() ? std::vector<tessaphon::service_entry*>() : loaded_.front().entries;
}

std::vector<std::uint8_t>& loaded_components::block(std::size_t index)
{
    return index == 0 ? first_stored_ : loaded_[index].stored;
}

void loaded_components::set_setting(std::string_view key, std::int32_t value)
{
    std::uint32_t v = static_cast<std::uint32_t>(value);
    replace_record(first_stored_, key,
                   {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
                    static_cast<std::uint8_t>(v >> 24)});
}

void loaded_components::set_setting(std::string_view key, std::string_view text)
{
    replace_record(first_stored_, key, std::vector<std::uint8_t>(text.begin(), text.end()));
}

component_ref loaded_components::take(tessaphon::service_entry* entry, const std::string& label)
{
    component_ref ref;
    ref.object = entry->create();
    ref.ledger = &books_.open("component " + label);
    if (ref.object != nullptr)
        ++ref.ledger->handed;
    else
        books_.problem("component " + label + ": create() gave no object");
    return ref;
}

void loaded_components::give_back(component_ref& ref)
{
    if (ref.object != nullptr) {
        ref.object->release();
        ++ref.ledger->returned;
        released_refs_.push_back(ref);
    }
    ref = {};
}

// The component's service of that class, taken on first use from its entries.
template <class Service>
Service* loaded_components::lazy_service(loaded_component& c, component_ref& ref, const tessaphon::guid& cls)
{
    if (ref.object == nullptr && c.link != nullptr) {
        if (tessaphon::service_entry* e = first_entry(c.entries, cls))
            ref = take(e, class_label(cls));
    }
    return static_cast<Service*>(ref.object);
}

tessaphon::component_info* loaded_components::component_info()
{
    if (loaded_.empty())
        return nullptr;
    loaded_component& c = loaded_.front();
    return lazy_service<tessaphon::component_info>(c, c.info, tessaphon::component_info_class);
}

tessaphon::prefs_page* loaded_components::prefs_page()
{
    if (loaded_.empty())
        return nullptr;
    loaded_component& c = loaded_.front();
    return lazy_service<tessaphon::prefs_page>(c, c.prefs, tessaphon::prefs_page_class);
}

tessaphon::menu_command* loaded_components::menu_command()
{
    if (loaded_.empty())
        return nullptr;
    loaded_component& c = loaded_.front();
    return lazy_service<tessaphon::menu_command>(c, c.menu, tessaphon::menu_command_class);
}

std::vector<tessaphon::prefs_page*> loaded_components::prefs_pages()
{
    std::vector<tessaphon::prefs_page*> pages;
    for (loaded_component& c : loaded_) {
        auto* first = lazy_service<tessaphon::prefs_page>(c, c.prefs, tessaphon::prefs_page_class);
        if (first == nullptr)
            continue;
        pages.push_back(first);
        // Every further entry of the class, in registry order, after the first.
        std::size_t further = 0;
        bool past_first = false;
        for (tessaphon::service_entry* e : c.entries) {
            if (!(e->class_guid == tessaphon::prefs_page_class))
                continue;
            if (!past_first) {
                past_first = true;
                continue;
            }
            if (further == c.more_pages.size())
                c.more_pages.push_back(take(e, class_label(tessaphon::prefs_page_class)));
            if (c.more_pages[further].object != nullptr)
                pages.push_back(static_cast<tessaphon::prefs_page*>(c.more_pages[further].object));
            ++further;
        }
    }
    return pages;
}

std::vector<tessaphon::menu_command*> loaded_components::all_menus()
{
    std::vector<tessaphon::menu_command*> menus;
    for (loaded_component& c : loaded_)
        if (auto* m = lazy_service<tessaphon::menu_command>(c, c.menu, tessaphon::menu_command_class))
            menus.push_back(m);
    return menus;
}

std::vector<std::string> loaded_components::menu_paths()
{
    std::vector<std::string> out;
    for (tessaphon::menu_command* m : all_menus()) {
        std::int32_t n = m->command_count();
        for (std::int32_t i = 0; i < n && i < 1024; ++i) {
            string_text path;
            if (m->copy_command_path(i, nullptr, &path, nullptr))
                out.push_back(path.text);
        }
    }
    return out;
}

bool loaded_components::run_menu_command(std::string_view path)
{
    for (tessaphon::menu_command* m : all_menus()) {
        std::int32_t n = m->command_count();
        for (std::int32_t i = 0; i < n && i < 1024; ++i) {
            string_text text;
            if (m->copy_command_path(i, nullptr, &text, nullptr) && same_ignoring_case(text.text, path)) {
                books_.trace("run_command " + text.text);
                m->run_command(i, nullptr, nullptr);
                return true;
            }
        }
    }
    return false;
}

namespace {
template <class Getter> std::string info_text(tessaphon::component_info* info, Getter get)
{
    if (info == nullptr)
        return {};
    string_text out;
    get(info, &out);
    return out.text;
}
} // namespace

std::string loaded_components::name()
{
    return info_text(component_info(), [](tessaphon::component_info* i, string_text* o) { i->get_name(o); });
}
std::string loaded_components::version()
{
    return info_text(component_info(), [](tessaphon::component_info* i, string_text* o) { i->get_version(o); });
}
std::string loaded_components::about()
{
    return info_text(component_info(), [](tessaphon::component_info* i, string_text* o) { i->get_about(o); });
}
std::string loaded_components::module_name()
{
    return info_text(component_info(), [](tessaphon::component_info* i, string_text* o) { i->get_module_name(o); });
}

std::vector<std::uint8_t> loaded_components::save_settings(std::size_t index)
{
    block_writer writer;
    books_.trace("save_settings");
    loaded_[index].link->save_settings(&writer);
    return writer.bytes;
}

std::vector<std::uint8_t> loaded_components::save_settings()
{
    if (loaded_.empty())
        return first_stored_;
    return save_settings(0);
}

void loaded_components::start()
{
    if (loaded_.empty() || started_)
        return;
    // The start/stop services read the settings, so the stored blocks go first.
    for (std::size_t i = 0; i < loaded_.size(); ++i) {
        loaded_component& c = loaded_[i];
        const std::vector<std::uint8_t>& stored = block(i);
        // The first keeps its plain lines, so that a host with one component reads as before.
        const std::string whose = i == 0 ? std::string() : " (" + c.stem + ")";
        books_.trace("load_settings " + std::to_string(stored.size()) + whose);
        c.link->load_settings(stored.empty() ? nullptr : stored.data(), static_cast<std::int32_t>(stored.size()));
        books_.trace("set_module_names" + whose);
        c.link->set_module_names(c.path.c_str(), c.stem.c_str());
    }
    // A restart after shutdown uses the references taken the first time.
    if (start_stop_.empty() && events_.empty()) {
        int n = 0;
        for (const loaded_component& c : loaded_)
            for (tessaphon::service_entry* e : c.entries) {
                if (e->class_guid == tessaphon::start_stop_class)
                    start_stop_.push_back(take(e, "start/stop service #" + std::to_string(++n)));
                else if (e->class_guid == tessaphon::playback_events_class)
                    events_.push_back(take(e, "playback_events"));
            }
    }
    started_ = true;
    for (std::size_t i = 0; i < start_stop_.size(); ++i) {
        books_.trace("on_start #" + std::to_string(i + 1));
        if (start_stop_[i].object != nullptr)
            static_cast<tessaphon::start_stop_service*>(start_stop_[i].object)->on_start();
    }
}

void loaded_components::shutdown()
{
    if (!started_)
        return;
    for (std::size_t i = 0; i < start_stop_.size(); ++i) {
        books_.trace("on_shutdown #" + std::to_string(i + 1));
        if (start_stop_[i].object != nullptr)
            static_cast<tessaphon::start_stop_service*>(start_stop_[i].object)->on_shutdown();
    }
    started_ = false;
}

void loaded_components::give_back_all()
{
    for (component_ref& r : start_stop_)
        give_back(r);
    for (component_ref& r : events_)
        give_back(r);
    start_stop_.clear();
    events_.clear();
    for (loaded_component& c : loaded_) {
        give_back(c.info);
        give_back(c.prefs);
        for (component_ref& r : c.more_pages)
            give_back(r);
        c.more_pages.clear();
        give_back(c.menu);
    }
}

void loaded_components::unload_all()
{
    // The last loaded goes first, as in any stack of libraries.
    while (!loaded_.empty()) {
        unload_module(loaded_.back().module);
        loaded_.pop_back();
    }
}

} // namespace tessaphon_host

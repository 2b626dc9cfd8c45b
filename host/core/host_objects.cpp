// The host services the component calls, the track handles, and the reference ledger.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/host_internal.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace tessaphon_host {

// --- ledger -----------------------------------------------------------------------------------

ledger_entry& ref_ledger::open(std::string label, bool may_keep)
{
    entries_.push_back({std::move(label), 0, 0, may_keep});
    return entries_.back();
}

reference_report ref_ledger::report(const std::vector<std::string>& problems, std::int64_t keepers) const
{
    reference_report out;
    out.problems = problems;
    for (const ledger_entry& e : entries_) {
        if (e.handed == 0 && e.returned == 0)
            continue; // never crossed
        reference_line line;
        line.object = e.label;
        line.outstanding = e.handed - e.returned;
        if (line.outstanding < 0)
            line.status = reference_line::verdict::over_released;
        else if (line.outstanding == 0)
            line.status = reference_line::verdict::balanced;
        else if (line.outstanding <= keepers && e.may_keep)
            line.status = reference_line::verdict::kept;
        else
            line.status = reference_line::verdict::leaked;
        out.lines.push_back(std::move(line));
    }
    return out;
}

bool reference_report::clean() const
{
    if (!problems.empty())
        return false;
    for (const reference_line& l : lines)
        if (l.status == reference_line::verdict::leaked || l.status == reference_line::verdict::over_released)
            return false;
    return true;
}

std::string reference_report::text() const
{
    std::string out = "references:\n";
    for (const reference_line& l : lines) {
        const char* verdict = "balanced";
        switch (l.status) {
        case reference_line::verdict::balanced:
            verdict = "balanced";
            break;
        case reference_line::verdict::kept:
            verdict = "kept";
            break;
        case reference_line::verdict::leaked:
            verdict = "LEAKED";
            break;
        case reference_line::verdict::over_released:
            verdict = "OVER-RELEASED";
            break;
        }
        out += "  " + l.object + ": " + verdict;
        if (l.status == reference_line::verdict::leaked || l.status == reference_line::verdict::over_released)
            out += " (" + std::to_string(l.outstanding) + " outstanding)";
        out += "\n";
    }
    for (const std::string& p : problems)
        out += "  problem: " + p + "\n";
    out += clean() ? "references clean\n" : "references NOT clean\n";
    return out;
}

template <class Interface> void host_object<Interface>::unexpected_slot(int slot)
{
    state_.problem(ledger_.label + ": unnamed slot " + std::to_string(slot) + " called");
}

// --- track handles ----------------------------------------------------------------------------

void track_info_object::unexpected(int slot)
{
    state_.problem(label_ + " info: unnamed slot " + std::to_string(slot) + " called");
}

track_handle_object::track_handle_object(host_state& state, ledger_entry& ledger, track data_in)
    : data(std::move(data_in)), state_(state), ledger_(ledger), info_(state, ledger.label)
{
}

void track_handle_object::add_ref() noexcept
{
    ++ledger_.handed;
    ++count_;
}

void track_handle_object::release() noexcept
{
    ++ledger_.returned;
    --count_;
}

tessaphon::track_handle* track_handle_object::hand_out()
{
    add_ref();
    return this;
}

tessaphon::track_info* track_handle_object::info(std::int32_t which) noexcept
{
    if (which != 0)
        return nullptr;
    info_.length_seconds = data.length_seconds;
    return &info_;
}

void track_handle_object::begin_info_read() noexcept
{
    ++info_reads_open;
}

void track_handle_object::end_info_read() noexcept
{
    if (info_reads_open == 0) {
        state_.problem(ledger_.label + ": end_info_read without begin_info_read");
        return;
    }
    --info_reads_open;
}

namespace {

// Bytes of an extra-field list: entries up to the empty one that ends it.
std::size_t field_list_bytes(const char* fields)
{
    if (fields == nullptr)
        return 0;
    const char* p = fields;
    while (*p != 0)
        p += std::strlen(p) + 1;
    return static_cast<std::size_t>(p - fields);
}

} // namespace

std::int32_t track_handle_object::format_title(tessaphon::text_buffer* out, const char* script,
                                               const char* extra_fields) noexcept
{
    if (out == nullptr)
        return 0;
    if (state_.keep_fields)
        state_.kept_fields.assign(extra_fields != nullptr ? extra_fields : "", field_list_bytes(extra_fields));
    if (state_.copy_fixed_title) {
        out->set(state_.fixed_title.data(), static_cast<std::uint32_t>(state_.fixed_title.size()));
        return 1;
    }
    bool ok = false;
    titleformat::script_error error;
    std::string text = format_track(data, script != nullptr ? script : "", extra_fields, &ok, &error);
    // The component only learns that formatting failed; the player's own console says where.
    if (error.found)
        state_.add_console({host_console_severity,
                            "title formatting: " + std::string(error.marker) + " at line " +
                                std::to_string(error.line) + ", column " + std::to_string(error.column) +
                                " of the script",
                            host_console_source,
                            {}});
    out->set(text.c_str(), static_cast<std::uint32_t>(text.size()));
    return ok ? 1 : 0;
}

void track_handle_object::unexpected(int slot)
{
    state_.problem(ledger_.label + ": unnamed slot " + std::to_string(slot) + " called");
}

// --- services ---------------------------------------------------------------------------------

class playback_object final : public host_object<tessaphon::playback_service> {
public:
    using host_object::host_object;

    tessaphon::track_handle* now_playing() noexcept override
    {
        track_handle_object* h = state_.current_handle();
        return h != nullptr && state_.state != play_state::stopped ? h->hand_out() : nullptr;
    }
    void reserved5() noexcept override { unexpected_slot(5); }
    void reserved6() noexcept override { unexpected_slot(6); }
    void reserved7() noexcept override { unexpected_slot(7); }
    bool is_playing() noexcept override { return state_.state != play_state::stopped; }
    bool is_paused() noexcept override { return state_.state == play_state::paused; }
    void reserved10() noexcept override { unexpected_slot(10); }
    void reserved11() noexcept override { unexpected_slot(11); }
    void reserved12() noexcept override { unexpected_slot(12); }
    void reserved13() noexcept override { unexpected_slot(13); }
    void reserved14() noexcept override { unexpected_slot(14); }
    void reserved15() noexcept override { unexpected_slot(15); }
    std::int32_t volume() noexcept override { return state_.volume; }
    void reserved17() noexcept override { unexpected_slot(17); }
    void reserved18() noexcept override { unexpected_slot(18); }
    void reserved19() noexcept override { unexpected_slot(19); }
    void reserved20() noexcept override { unexpected_slot(20); }
    void reserved21() noexcept override { unexpected_slot(21); }
    void reserved22() noexcept override { unexpected_slot(22); }
    double position() noexcept override { return state_.position(); }
};

class playlist_object final : public host_object<tessaphon::playlist_service> {
public:
    using host_object::host_object;

    std::int32_t playlist_total() noexcept override { return static_cast<std::int32_t>(state_.playlist.size()); }
    void reserved5() noexcept override { unexpected_slot(5); }
    void reserved6() noexcept override { unexpected_slot(6); }
    void reserved7() noexcept override { unexpected_slot(7); }
    void reserved8() noexcept override { unexpected_slot(8); }
    // 1-based position of the playing (or paused) track; 0 while stopped.
    std::int32_t playlist_number() noexcept override
    {
        return state_.state != play_state::stopped && state_.current >= 0 ? state_.current + 1 : 0;
    }
};

class formatter_object final : public host_object<tessaphon::title_formatter> {
public:
    using host_object::host_object;

    void reserved4() noexcept override { unexpected_slot(4); }
    void reserved5() noexcept override { unexpected_slot(5); }
    void reserved6() noexcept override { unexpected_slot(6); }
    void reserved7() noexcept override { unexpected_slot(7); }
    void reserved8() noexcept override { unexpected_slot(8); }
    void reserved9() noexcept override { unexpected_slot(9); }
    void reserved10() noexcept override { unexpected_slot(10); }
    void reserved11() noexcept override { unexpected_slot(11); }
    tessaphon::track_handle* handle_for(tessaphon::track_location* location) noexcept override
    {
        std::string path;
        std::int32_t subsong = 0;
        if (location != nullptr) {
            const char* p = location->get_path();
            path = p != nullptr ? p : "";
            subsong = location->get_subsong();
        }
        return state_.handle_for(path, subsong)->hand_out();
    }
};

class log_object final : public host_object<tessaphon::log_service> {
public:
    using host_object::host_object;

    void log(std::int32_t severity, const char* message, const char* source) noexcept override
    {
        state_.add_console({severity, message != nullptr ? message : "", source != nullptr ? source : "", {}});
    }
};

// One dialog tracker: its own list of windows, and its own name in the problems it finds.
class tracker_object final : public host_object<tessaphon::dialog_tracker> {
public:
    tracker_object(host_state& state, ledger_entry& ledger, std::string label, std::vector<tessaphon::window>& windows)
        : host_object(state, ledger), label_(std::move(label)), windows_(windows)
    {
    }

    void add_window(tessaphon::window handle) noexcept override
    {
        auto& w = windows_;
        if (handle == nullptr) {
            state_.problem(label_ + ": add_window with no window");
            return;
        }
        if (std::find(w.begin(), w.end(), handle) != w.end()) {
            state_.problem(label_ + ": window added twice");
            return;
        }
        w.push_back(handle);
    }
    void remove_window(tessaphon::window handle) noexcept override
    {
        auto& w = windows_;
        auto found = std::find(w.begin(), w.end(), handle);
        if (found == w.end()) {
            state_.problem(label_ + ": remove_window of a window never added");
            return;
        }
        w.erase(found);
    }

private:
    std::string label_;
    std::vector<tessaphon::window>& windows_;
};

// Shared part of both kinds of host setting; slot 13 differs by kind.
class setting_object_base {
public:
    host_setting_model model;
    std::vector<tessaphon::setting_watch*> watchers;
    virtual ~setting_object_base() = default;
    virtual tessaphon::service_object* hand_out_object() = 0;
    virtual const std::string& label() const = 0;
};

template <class Kind> class setting_object : public host_object<Kind>, public setting_object_base {
public:
    setting_object(host_state& state, ledger_entry& ledger, host_setting_model s) : host_object<Kind>(state, ledger)
    {
        model = std::move(s);
    }

    const char* name() noexcept override { return model.name.c_str(); }
    bool is_available() noexcept override { return model.available; }
    void reserved6() noexcept override { this->unexpected_slot(6); }
    void reserved7() noexcept override { this->unexpected_slot(7); }
    void reserved8() noexcept override { this->unexpected_slot(8); }
    const tessaphon::guid* type(tessaphon::guid* out) noexcept override
    {
        if (out == nullptr)
            return &model.type;
        *out = model.type;
        return out;
    }
    void watch(tessaphon::setting_watch* watcher, bool) noexcept override
    {
        if (watcher == nullptr) {
            this->state_.problem(label() + ": watch with no watcher");
            return;
        }
        if (std::find(watchers.begin(), watchers.end(), watcher) != watchers.end()) {
            this->state_.problem(label() + ": watched twice by the same watcher");
            return;
        }
        watchers.push_back(watcher);
        // The watcher's owner keeps the reference it found this setting with, by design.
        this->ledger_.may_keep = true;
    }
    void unwatch(tessaphon::setting_watch* watcher) noexcept override
    {
        auto found = std::find(watchers.begin(), watchers.end(), watcher);
        if (found == watchers.end()) {
            this->state_.problem(label() + ": unwatch of a watcher that never watched");
            return;
        }
        watchers.erase(found);
    }
    void reserved12() noexcept override { this->unexpected_slot(12); }

    tessaphon::service_object* hand_out_object() override { return this->hand_out(); }
    const std::string& label() const override { return this->ledger_.label; }

    // What slot 13 answers in each kind; named apart from the slot, which only one kind has.
    void copy_text_to(tessaphon::text_buffer* out) const noexcept
    {
        if (out != nullptr)
            out->set(model.text_value.c_str(), static_cast<std::uint32_t>(model.text_value.size()));
    }
    std::int32_t int_value() const noexcept { return model.int_value; }
};

// The two kinds put their slot 13 in place.
class text_setting final : public setting_object<tessaphon::host_setting_text> {
public:
    using setting_object::setting_object;
    void get_text(tessaphon::text_buffer* out) noexcept override { copy_text_to(out); }
};

class int_setting final : public setting_object<tessaphon::host_setting_int> {
public:
    using setting_object::setting_object;
    std::int32_t get_int() noexcept override { return int_value(); }
};

void notify_setting(setting_object_base* setting)
{
    // A watcher may unwatch while being told.
    std::vector<tessaphon::setting_watch*> now = setting->watchers;
    for (tessaphon::setting_watch* w : now)
        if (std::find(setting->watchers.begin(), setting->watchers.end(), w) != setting->watchers.end())
            w->on_change(nullptr);
}

void check_setting_watches(host_state& state)
{
    for (const auto& s : state.settings)
        if (!s->watchers.empty())
            state.problem(s->label() + ": still watched at unload");
}

class callback_object final : public tessaphon::host_callback {
public:
    explicit callback_object(host_state& state) : state_(state) {}

    tessaphon::service_object* enumerate_instances(const tessaphon::guid* cls, std::int32_t index) noexcept override
    {
        return state_.enumerate(cls, index);
    }
    void reserved2() noexcept override { state_.problem("host callback: unnamed slot 2 called"); }
    tessaphon::window get_main_window() noexcept override
    {
#ifdef _WIN32
        return state_.main.handle();
#else
        return nullptr;
#endif
    }

private:
    host_state& state_;
};

namespace {
std::unique_ptr<setting_object_base> make_setting(host_state& state, host_setting_model model)
{
    std::string label = "host setting \"" + model.name + "\"";
    if (model.type == tessaphon::host_setting_int_type)
        label += " (integer";
    else if (model.type == tessaphon::host_setting_text_type)
        label += " (text";
    else
        label += " (other kind";
    label += model.available ? ")" : ", unavailable)";
    ledger_entry& ledger = state.ledger.open(label);
    if (model.type == tessaphon::host_setting_int_type)
        return std::make_unique<int_setting>(state, ledger, std::move(model));
    return std::make_unique<text_setting>(state, ledger, std::move(model));
}

// Look-alikes of the two real settings: every one must be walked past and released.
std::vector<host_setting_model> standard_decoys()
{
    const tessaphon::guid other{0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
    return {
        {flow_control_name, tessaphon::host_setting_int_type, true, "", 7},
        {stop_after_current_name, tessaphon::host_setting_text_type, true, "1", 0},
        {flow_control_name, tessaphon::host_setting_text_type, false, "Decoy (unavailable)", 0},
        {stop_after_current_name, tessaphon::host_setting_int_type, false, "", 5},
        {"CORE/Playback flow control 2", tessaphon::host_setting_text_type, true, "Decoy (longer name)", 0},
        {"CORE/Stop after", tessaphon::host_setting_int_type, true, "", 6},
        {stop_after_current_name, other, true, "", 8},
    };
}
} // namespace

void make_host_services(host_state& state)
{
    state.playback = std::make_unique<playback_object>(state, state.ledger.open("playback service", true));
    state.playlist_service = std::make_unique<playlist_object>(state, state.ledger.open("playlist service", true));
    state.formatter = std::make_unique<formatter_object>(state, state.ledger.open("title formatter", true));
    state.log = std::make_unique<log_object>(state, state.ledger.open("log service"));
    int trackers = std::max(1, state.options.dialog_trackers);
    state.further_tracker_windows.resize(static_cast<std::size_t>(trackers - 1));
    for (int i = 0; i < trackers; ++i) {
        // The first keeps its plain name, so that a host with one tracker reads as before.
        std::string label = i == 0 ? "dialog tracker" : "dialog tracker " + std::to_string(i + 1);
        std::vector<tessaphon::window>& windows =
            i == 0 ? state.windows : state.further_tracker_windows[static_cast<std::size_t>(i - 1)];
        state.trackers.push_back(
            std::make_unique<tracker_object>(state, state.ledger.open(label), std::move(label), windows));
    }
    if (state.options.decoy_settings)
        for (host_setting_model& d : standard_decoys())
            state.settings.push_back(make_setting(state, std::move(d)));
    state.extra_settings = state.settings.size();
    state.settings.push_back(
        make_setting(state, {flow_control_name, tessaphon::host_setting_text_type, true, state.flow, 0}));
    state.flow_setting = state.settings.back().get();
    state.settings.push_back(make_setting(
        state, {stop_after_current_name, tessaphon::host_setting_int_type, true, "", state.stop_after_current}));
    state.sac_setting = state.settings.back().get();
    state.callback = std::make_unique<callback_object>(state);
}

void add_extra_setting(host_state& state, host_setting_model model)
{
    auto made = make_setting(state, std::move(model));
    state.settings.insert(state.settings.begin() + static_cast<std::ptrdiff_t>(state.extra_settings), std::move(made));
    ++state.extra_settings;
}

void set_setting_text(setting_object_base* s, const std::string& value)
{
    s->model.text_value = value;
}
void set_setting_int(setting_object_base* s, std::int32_t value)
{
    s->model.int_value = value;
}

host_state::host_state(host_options opts) : options(std::move(opts)), random(options.random_seed)
{
    make_host_services(*this);
}

host_state::~host_state() = default;

tessaphon::host_callback* host_state::host_callback()
{
    return callback.get();
}

tessaphon::service_object* host_state::enumerate(const tessaphon::guid* cls, std::int32_t index)
{
    if (cls == nullptr || index < 0)
        return nullptr;
    const tessaphon::guid& c = *cls;
    if (c == tessaphon::host_setting_class)
        return static_cast<std::size_t>(index) < settings.size()
                   ? settings[static_cast<std::size_t>(index)]->hand_out_object()
                   : nullptr;
    if (c == tessaphon::dialog_tracker_class)
        return static_cast<std::size_t>(index) < trackers.size() ? trackers[static_cast<std::size_t>(index)]->hand_out()
                                                                 : nullptr;
    if (index != 0)
        return nullptr;
    if (c == tessaphon::playback_service_class)
        return playback->hand_out();
    if (c == tessaphon::playlist_service_class)
        return playlist_service->hand_out();
    if (c == tessaphon::title_formatter_class)
        return formatter->hand_out();
    if (c == tessaphon::log_service_class)
        return log->hand_out();
    return nullptr;
}

track_handle_object* host_state::handle_for(const std::string& path, std::int32_t subsong)
{
    // One handle per location, as the player's library keeps one record per file.
    for (const auto& h : playlist)
        if (h->data.path == path && h->data.subsong == subsong)
            return h.get();
    for (const auto& h : other_handles)
        if (h->data.path == path && h->data.subsong == subsong)
            return h.get();
    track t;
    t.path = path;
    t.subsong = subsong;
    ledger_entry& entry = ledger.open("track handle \"" + path + "\"");
    other_handles.push_back(std::make_unique<track_handle_object>(*this, entry, std::move(t)));
    return other_handles.back().get();
}

std::string local_time_text()
{
    char text[32];
#ifdef _WIN32
    SYSTEMTIME t;
    GetLocalTime(&t);
    std::snprintf(text, sizeof text, "%02u:%02u:%02u.%03u", t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
#else
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm parts{};
    localtime_r(&now.tv_sec, &parts);
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03ld", parts.tm_hour, parts.tm_min, parts.tm_sec,
                  now.tv_nsec / 1000000);
#endif
    return text;
}

void host_state::problem(std::string text)
{
    if (std::find(problems.begin(), problems.end(), text) == problems.end())
        problems.push_back(std::move(text));
}

void host_state::add_console(log_entry entry)
{
    if (entry.time.empty())
        entry.time = local_time_text();
    if (options.echo_console) {
        std::printf("[%d] %s: %s\n", static_cast<int>(entry.severity), entry.source.c_str(), entry.message.c_str());
        std::fflush(stdout);
    }
    console.push_back(entry);
    for (auto& listener : console_listeners)
        listener(console.back());
}

} // namespace tessaphon_host

// The host services the components call, and the callback that finds them.
#include "core/service_objects.h"

#include <algorithm>

#include "tessaphon/guids.h"
#include "tessaphon/host_services.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace tessaphon_host {

namespace {

// What every service answers from.
struct service_context {
    // References only: the books, console and player must outlive every service built on this
    // context.
    accounting& books;
    host_console& console;
    host_player& player;
};

// release / add_ref / query of every host service instance. The count includes the host's own
// reference, which is never given back, so a count below 1 can only be an over-release.
template <class Interface> class host_object : public Interface {
public:
    host_object(const service_context& context, ledger_entry& ledger) : context_(context), ledger_(ledger) {}
    virtual ~host_object() = default;

    // Reaching zero destroys nothing, since the host owns the objects. After one hand_out the
    // count is 2 with one reference handed; its release brings the count back to 1 with one
    // returned. A second release gives 0, and the ledger shows more returned than handed.
    std::int32_t release() noexcept override
    {
        ++ledger_.returned;
        return --count_;
    }
    std::int32_t add_ref() noexcept override
    {
        ++ledger_.handed;
        return ++count_;
    }
    // There is no second interface to ask for, whatever the argument.
    void* query(void*) noexcept override { return nullptr; }

    // A reference handed out by the host itself (enumerate_instances and friends).
    Interface* hand_out()
    {
        // Goes through add_ref so that the ledger sees the reference; the receiver owes one
        // release for it.
        add_ref();
        return this;
    }

protected:
    // Stands behind the reservedN methods, which keep the named methods at their places in the
    // interface. A call to one is recorded under the service's label and otherwise has no effect.
    void unexpected_slot(int slot)
    {
        context_.books.problem(ledger_.label + ": unnamed slot " + std::to_string(slot) + " called");
    }
    // Held by reference, so the context must live at least as long as the service.
    const service_context& context_;
    ledger_entry& ledger_;

private:
    // Starts with the host's own reference, which is not entered in the ledger; handed and
    // returned thus cover only references that went through add_ref and release.
    std::int32_t count_ = 1;
};

class playback_object final : public host_object<tessaphon::playback_service> {
public:
    using host_object::host_object;

    tessaphon::track_handle* now_playing() noexcept override
    {
        // The player may still have a current handle after a stop, so the state is tested as well.
        // A paused track still counts as now playing.
        track_handle_object* h = context_.player.current_handle();
        return h != nullptr && context_.player.state() != play_state::stopped ? h->hand_out() : nullptr;
    }
    void reserved5() noexcept override { unexpected_slot(5); }
    void reserved6() noexcept override { unexpected_slot(6); }
    void reserved7() noexcept override { unexpected_slot(7); }
    // True while paused too; callers tell the two apart with is_paused.
    bool is_playing() noexcept override { return context_.player.state() != play_state::stopped; }
    bool is_paused() noexcept override { return context_.player.state() == play_state::paused; }
    void reserved10() noexcept override { unexpected_slot(10); }
    void reserved11() noexcept override { unexpected_slot(11); }
    void reserved12() noexcept override { unexpected_slot(12); }
    void reserved13() noexcept override { unexpected_slot(13); }
    void reserved14() noexcept override { unexpected_slot(14); }
    void reserved15() noexcept override { unexpected_slot(15); }
    std::int32_t volume() noexcept override { return context_.player.volume(); }
    void reserved17() noexcept override { unexpected_slot(17); }
    void reserved18() noexcept override { unexpected_slot(18); }
    void reserved19() noexcept override { unexpected_slot(19); }
    void reserved20() noexcept override { unexpected_slot(20); }
    void reserved21() noexcept override { unexpected_slot(21); }
    void reserved22() noexcept override { unexpected_slot(22); }
    double position() noexcept override { return context_.player.position(); }
};

class playlist_object final : public host_object<tessaphon::playlist_service> {
public:
    using host_object::host_object;

    std::int32_t playlist_total() noexcept override { return static_cast<std::int32_t>(context_.player.size()); }
    void reserved5() noexcept override { unexpected_slot(5); }
    void reserved6() noexcept override { unexpected_slot(6); }
    void reserved7() noexcept override { unexpected_slot(7); }
    void reserved8() noexcept override { unexpected_slot(8); }
    // 1-based position of the playing (or paused) track; 0 while stopped.
    std::int32_t playlist_number() noexcept override
    {
        // The player's index starts at 0 and is negative when there is no current track, so index
        // 2 is answered as 3.
        const host_player& p = context_.player;
        return p.state() != play_state::stopped && p.current_index() >= 0 ? p.current_index() + 1 : 0;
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
    // A null location or a null path becomes an empty path, and the player is still asked for a
    // handle. Its answer is dereferenced at once, so it must return an object. The caller gets a
    // reference of its own to release.
    tessaphon::track_handle* handle_for(tessaphon::track_location* location) noexcept override
    {
        std::string path;
        std::int32_t subsong = 0;
        if (location != nullptr) {
            const char* p = location->get_path();
            path = p != nullptr ? p : "";
            subsong = location->get_subsong();
        }
        return context_.player.handle_for(path, subsong)->hand_out();
    }
};

class log_object final : public host_object<tessaphon::log_service> {
public:
    using host_object::host_object;

    void log(std::int32_t severity, const char* message, const char* source) noexcept override
    {
        // Null strings become empty ones, because a std::string must not be built from a null
        // pointer.
        context_.console.add({severity, message != nullptr ? message : "", source != nullptr ? source : "", {}});
    }
};

// One dialog tracker: its own list of windows, and its own name in the problems it finds.
class tracker_object final : public host_object<tessaphon::dialog_tracker> {
public:
    tracker_object(const service_context& context, ledger_entry& ledger, std::string label)
        : host_object(context, ledger), label(std::move(label))
    {
    }

    void add_window(tessaphon::window handle) noexcept override
    {
        // The list holds no null handle and no handle twice. Both cases are reported and leave the
        // list as it was, so remove_window has at most one entry to erase.
        if (handle == nullptr) {
            context_.books.problem(label + ": add_window with no window");
            return;
        }
        if (std::find(windows.begin(), windows.end(), handle) != windows.end()) {
            context_.books.problem(label + ": window added twice");
            return;
        }
        windows.push_back(handle);
    }
    void remove_window(tessaphon::window handle) noexcept override
    {
        // An unknown handle, including one already removed, is reported and changes nothing.
        auto found = std::find(windows.begin(), windows.end(), handle);
        if (found == windows.end()) {
            context_.books.problem(label + ": remove_window of a window never added");
            return;
        }
        windows.erase(found);
    }

    const std::string label;
    // Public because host_services reads and edits the list directly for its own windows and for
    // closing.
    std::vector<tessaphon::window> windows;
};

// Shared part of both kinds of host setting; slot 13 differs by kind.
class setting_object_base {
public:
    // Kept in this base, outside the template, so that both kinds can sit in one list and have
    // their values changed without knowing which kind they are.
    host_setting_model model;
    // Plain pointers, not owned: a watcher must unwatch before it is destroyed, or notify would
    // call into a dead object.
    std::vector<tessaphon::setting_watch*> watchers;
    virtual ~setting_object_base() = default;
    // Lets the enumeration hand out a counted reference through the base, where the interface type
    // is not known.
    virtual tessaphon::service_object* hand_out_object() = 0;
    virtual const std::string& label() const = 0;

    // Every watcher, with on_change(null). A watcher may unwatch while being told.
    void notify()
    {
        // Walks a copy because on_change may alter the live list, and looks each watcher up again
        // before calling it. If A unwatches B while being told, B is not called; a watcher added
        // during the round is first told at the next change.
        std::vector<tessaphon::setting_watch*> now = watchers;
        for (tessaphon::setting_watch* w : now)
            if (std::find(watchers.begin(), watchers.end(), w) != watchers.end())
                w->on_change(nullptr);
    }
};

template <class Kind> class setting_object : public host_object<Kind>, public setting_object_base {
public:
    setting_object(const service_context& context, ledger_entry& ledger, host_setting_model s)
        : host_object<Kind>(context, ledger)
    {
        // Assigned in the body, since model belongs to the second base class and cannot be named
        // in this constructor's initializer list.
        model = std::move(s);
    }

    // The pointer leads into the model, so it is good only while the setting lives and its name
    // stays unchanged.
    const char* name() noexcept override { return model.name.c_str(); }
    bool is_available() noexcept override { return model.available; }
    void reserved6() noexcept override { this->unexpected_slot(6); }
    void reserved7() noexcept override { this->unexpected_slot(7); }
    void reserved8() noexcept override { this->unexpected_slot(8); }
    // Answers in two ways: with no out it returns the address of the stored guid, otherwise it
    // fills out and returns that same pointer.
    const tessaphon::guid* type(tessaphon::guid* out) noexcept override
    {
        if (out == nullptr)
            return &model.type;
        *out = model.type;
        return out;
    }
    // The second argument is ignored: watching alone does not trigger a first on_change.
    void watch(tessaphon::setting_watch* watcher, bool) noexcept override
    {
        if (watcher == nullptr) {
            this->context_.books.problem(label() + ": watch with no watcher");
            return;
        }
        // Keeps each watcher in the list once, so one change means one call and one unwatch ends
        // it.
        if (std::find(watchers.begin(), watchers.end(), watcher) != watchers.end()) {
            this->context_.books.problem(label() + ": watched twice by the same watcher");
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
            this->context_.books.problem(label() + ": unwatch of a watcher that never watched");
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
        // The size is passed along with the text, so the receiver need not search for the end; a
        // null buffer is ignored.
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

// Builds the ledger label from the name, kind and availability, for example: host setting "X"
// (text, unavailable). That label also heads the problems reported for the setting, so look-alikes
// with the same name can be told apart.
std::unique_ptr<setting_object_base> make_setting(const service_context& context, host_setting_model model)
{
    std::string label = "host setting \"" + model.name + "\"";
    if (model.type == tessaphon::host_setting_int_type)
        label += " (integer";
    else if (model.type == tessaphon::host_setting_text_type)
        label += " (text";
    else
        label += " (other kind";
    label += model.available ? ")" : ", unavailable)";
    // Opened before the model is moved away. The setting keeps this reference, so the entry must
    // stay in place for as long as the setting lives.
    ledger_entry& ledger = context.books.open(label);
    if (model.type == tessaphon::host_setting_int_type)
        return std::make_unique<int_setting>(context, ledger, std::move(model));
    // A type that is neither integer nor text also gets a text object, but type() still answers
    // the model's own guid, so a caller that checks the type will pass it by.
    return std::make_unique<text_setting>(context, ledger, std::move(model));
}

// Look-alikes of the two real settings: every one must be walked past and released.
std::vector<host_setting_model> standard_decoys()
{
    // Matches neither real setting type, which makes the last entry below a right name with a
    // foreign type. The others have a right name with the other kind's type, a right name and type
    // but no availability, or a different name. A caller has to compare all three to find the real
    // settings.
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

struct host_services::objects final : tessaphon::host_callback {
    // Members are initialised in the order they are declared, not the order written here. The
    // context must be declared before the services, since they keep references to it.
    objects(const host_options& options, accounting& books, host_console& console, host_player& player,
            const tessaphon::window& main)
        : context{books, console, player}, main_window(main), playback(context, books.open("playback service", true)),
          playlist(context, books.open("playlist service", true)),
          formatter(context, books.open("title formatter", true)), log(context, books.open("log service"))
    {
        // At least one tracker exists even if the option is 0 or negative; other methods use
        // trackers.front() without a test.
        int count = std::max(1, options.dialog_trackers);
        for (int i = 0; i < count; ++i) {
            // The first keeps its plain name, so that a host with one tracker reads as before.
            std::string label = i == 0 ? "dialog tracker" : "dialog tracker " + std::to_string(i + 1);
            ledger_entry& ledger = books.open(label);
            trackers.push_back(std::make_unique<tracker_object>(context, ledger, std::move(label)));
        }
        if (options.decoy_settings)
            for (host_setting_model& d : standard_decoys())
                settings.push_back(make_setting(context, std::move(d)));
        // Marks where the real settings begin: 7 with the decoys, which puts the real two at
        // indexes 7 and 8, or 0 without them.
        extra_settings = settings.size();
        settings.push_back(make_setting(
            context, {flow_control_name, tessaphon::host_setting_text_type, true, player.flow_control(), 0}));
        // Points at the object, not at its slot in the vector, so it stays valid when add_setting
        // inserts in front and moves the slots.
        flow_setting = settings.back().get();
        settings.push_back(make_setting(context, {stop_after_current_name, tessaphon::host_setting_int_type, true, "",
                                                  player.stop_after_current()}));
        stop_after_current_setting = settings.back().get();
    }

    // A caller walks a class by raising the index from 0 until it gets null. Each non-null answer
    // carries a new reference that the caller must release, including instances it looks at and
    // passes over.
    tessaphon::service_object* enumerate_instances(const tessaphon::guid* cls, std::int32_t index) noexcept override
    {
        // A negative index must be turned away before the cast below, which would make it a huge
        // unsigned value.
        if (cls == nullptr || index < 0)
            return nullptr;
        const tessaphon::guid& c = *cls;
        const auto at = static_cast<std::size_t>(index);
        if (c == tessaphon::host_setting_class)
            return at < settings.size() ? settings[at]->hand_out_object() : nullptr;
        if (c == tessaphon::dialog_tracker_class)
            return at < trackers.size() ? trackers[at]->hand_out() : nullptr;
        // Settings and trackers can have several instances; the services below have one each, so a
        // walk over them ends at index 1.
        if (index != 0)
            return nullptr;
        if (c == tessaphon::playback_service_class)
            return playback.hand_out();
        if (c == tessaphon::playlist_service_class)
            return playlist.hand_out();
        if (c == tessaphon::title_formatter_class)
            return formatter.hand_out();
        if (c == tessaphon::log_service_class)
            return log.hand_out();
        return nullptr;
    }
    void reserved2() noexcept override { context.books.problem("host callback: unnamed slot 2 called"); }
    tessaphon::window get_main_window() noexcept override { return main_window; }

    service_context context;
    // A reference to the owner's member, not a copy, so a handle given later to set_main_window
    // shows in get_main_window without further steps.
    const tessaphon::window& main_window;
    playback_object playback;
    playlist_object playlist;
    formatter_object formatter;
    log_object log;
    // The first one's windows get the host's dialog keys and are closed by the host, the others
    // only keep their lists.
    std::vector<std::unique_ptr<tracker_object>> trackers;
    std::vector<std::unique_ptr<setting_object_base>> settings; // extra instances first, real two last
    std::size_t extra_settings = 0;                             // how many of `settings` come before the real two
    setting_object_base* flow_setting = nullptr;
    setting_object_base* stop_after_current_setting = nullptr;
};

// objects_ is declared after main_window_, so the handle is already initialised when a reference
// to it is passed on, and the services are destroyed before it.
host_services::host_services(const host_options& options, accounting& books, host_console& console, host_player& player)
    : books_(books), objects_(std::make_unique<objects>(options, books, console, player, main_window_))
{
}

// Defined here and not in the header because unique_ptr needs the complete objects type to delete
// it.
host_services::~host_services() = default;

tessaphon::host_callback* host_services::callback()
{
    // Still owned by host_services, so the pointer must not be used after this object is gone.
    return objects_.get();
}

void host_services::add_setting(host_setting_model model)
{
    // New settings go in at the boundary, after earlier extras and before the real two: with a
    // boundary of 7 the new one takes index 7 and the real ones move to 8 and 9. The boundary must
    // then move too, or the next extra would land ahead of this one.
    auto& s = objects_->settings;
    s.insert(s.begin() + static_cast<std::ptrdiff_t>(objects_->extra_settings),
             make_setting(objects_->context, std::move(model)));
    ++objects_->extra_settings;
}

void host_services::change_flow_control(const std::string& value)
{
    // The value is stored before anyone is told, because on_change carries null and a watcher has
    // to read the setting to learn it. The trace comes before the calls, so it precedes whatever
    // the watchers do in response. The player's own value is not touched here.
    objects_->flow_setting->model.text_value = value;
    books_.trace(std::string("setting ") + flow_control_name);
    objects_->flow_setting->notify();
}

void host_services::change_stop_after_current(std::int32_t on)
{
    // Same order as for the flow control: store, trace, then notify, so that get_int already
    // answers the new value inside on_change.
    objects_->stop_after_current_setting->model.int_value = on;
    books_.trace(std::string("setting ") + stop_after_current_name);
    objects_->stop_after_current_setting->notify();
}

void host_services::check_watches()
{
    // Covers extra settings as well as the real two, with one problem per setting however many
    // watchers remain. The lists are left as they are.
    for (const auto& s : objects_->settings)
        if (!s->watchers.empty())
            books_.problem(s->label() + ": still watched at unload");
}

std::vector<tessaphon::window> host_services::tracked_windows(std::size_t tracker) const
{
    // Returns a copy, so the caller can go through it while windows come and go.
    return tracker < objects_->trackers.size() ? objects_->trackers[tracker]->windows
                                               : std::vector<tessaphon::window>();
}

void host_services::track_host_window(tessaphon::window handle, bool opened)
{
    // Edits the list without add_window and remove_window, so repeated or unmatched calls are
    // quietly ignored instead of being reported as problems. A null handle is not added.
    auto& w = objects_->trackers.front()->windows;
    auto found = std::find(w.begin(), w.end(), handle);
    if (opened && found == w.end() && handle != nullptr)
        w.push_back(handle);
    else if (!opened && found != w.end())
        w.erase(found);
}

void host_services::close_tracked_windows(bool final)
{
#ifdef _WIN32
    auto& windows = objects_->trackers.front()->windows;
    // A copy, because a window that closes may call remove_window during SendMessageW and change
    // the live list. SendMessageW returns only once the message has been handled, so the second
    // loop sees the outcome.
    std::vector<tessaphon::window> open = windows;
    for (HWND w : open)
        if (IsWindow(w))
            SendMessageW(w, WM_CLOSE, 0, 0);
    for (auto w = windows.begin(); w != windows.end();) {
        if (!IsWindow(*w)) {
            // Gone, but never removed: the tracker would route messages to a dead handle.
            books_.problem("dialog tracker: a window was destroyed without remove_window");
            w = windows.erase(w);
        } else if (final) {
            books_.problem("dialog tracker: a window did not close on WM_CLOSE");
            DestroyWindow(*w);
            w = windows.erase(w);
        } else {
            // Without final, a window that stays open keeps its entry, so a later call can ask it
            // again.
            ++w;
        }
    }
#else
    (void) final;
#endif
}

void host_services::check_windows()
{
    const auto& trackers = objects_->trackers;
    // The first tracker's name has no number and the others count from 2, so index 1 is reported
    // as "dialog tracker 2", matching the labels given when the trackers were made.
    if (!trackers.front()->windows.empty())
        books_.problem("dialog tracker: " + std::to_string(trackers.front()->windows.size()) +
                       " window(s) still registered at unload");
    for (std::size_t i = 1; i < trackers.size(); ++i)
        if (!trackers[i]->windows.empty())
            books_.problem("dialog tracker " + std::to_string(i + 1) + ": " +
                           std::to_string(trackers[i]->windows.size()) + " window(s) still registered at unload");
}

} // namespace tessaphon_host

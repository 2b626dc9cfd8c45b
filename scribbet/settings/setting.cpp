#include "settings/setting.h"

#include "platform.h"
#include "settings/little_endian.h"

namespace scribbet {

namespace {

// Empty before any setting is constructed: constant initialisation precedes every constructor.
setting_list registry;

} // namespace

setting* settings_registry()
{
    return registry.head;
}

setting::setting(const char* key, setting_list& list)
    : name_(platform::duplicate_text(key != nullptr ? key : "")), list_(&list), next_(list.head)
{
    list.head = this;
}

setting::~setting()
{
    // Unload walks nothing afterwards, but a shorter-lived setting must not stay reachable.
    for (setting** link = &list_->head; *link != nullptr; link = &(*link)->next_) {
        if (*link == this) {
            *link = next_;
            break;
        }
    }
    platform::heap_free(name_);
}

void setting::add_watcher(setting_watcher& watcher)
{
    // Linking a watcher twice would close its list into a ring that notify never leaves.
    for (setting_watcher* w = watchers_; w != nullptr; w = w->next_watcher)
        if (w == &watcher)
            return;
    watcher.next_watcher = watchers_;
    watchers_ = &watcher;
}

void setting::notify()
{
    for (setting_watcher* w = watchers_; w != nullptr; w = w->next_watcher)
        w->on_setting_changed(key(), *this);
}

setting_int::setting_int(const char* key, std::int32_t default_value) : setting_int(key, default_value, registry) {}

setting_int::setting_int(const char* key, std::int32_t default_value, setting_list& list)
    : setting(key, list), value_(default_value), default_(default_value)
{
}

void setting_int::write_value(byte_sink& sink)
{
    const le32_bytes data = to_le32(static_cast<std::uint32_t>(value_));
    sink.write(data.bytes, 4);
}

void setting_int::read_value(const void* bytes, std::uint32_t count)
{
    if (count != 4 || bytes == nullptr)
        return;
    value_ = static_cast<std::int32_t>(from_le32(static_cast<const std::uint8_t*>(bytes)));
    notify();
}

void setting_int::reset()
{
    value_ = default_;
    notify();
}

void setting_int::set_value(std::int32_t value)
{
    value_ = value;
    notify();
}

setting_text::setting_text(const char* key, const char* default_text) : setting_text(key, default_text, registry) {}

setting_text::setting_text(const char* key, const char* default_text, setting_list& list)
    : setting(key, list), default_(platform::duplicate_text(default_text != nullptr ? default_text : ""))
{
    value_.assign(default_text, no_limit);
}

setting_text::~setting_text()
{
    platform::heap_free(default_);
}

void setting_text::write_value(byte_sink& sink)
{
    const char* text = value_.get();
    sink.write(text, bounded_length(text, no_limit));
}

void setting_text::read_value(const void* bytes, std::uint32_t count)
{
    value_.assign(static_cast<const char*>(bytes), count);
    notify();
}

void setting_text::reset()
{
    value_.assign(default_text(), no_limit);
    notify();
}

const char* setting_text::set_value(const char* text)
{
    value_.assign(text, no_limit);
    notify();
    return value_.get();
}

} // namespace scribbet

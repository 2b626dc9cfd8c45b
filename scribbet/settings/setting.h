#pragma once
// Named persistent settings. Each links itself into one registry at construction; the settings
// block is saved, loaded and reset through the three table operations alone.
#include <cstdint>

#include "tessaphon/settings_writer.h"
#include "text/text_buffer.h"

namespace scribbet {

class setting;

// A list of settings linked through their `next`, newest first. The component's one registry is
// such a list; an extra output keeps its settings in one of its own, so that they are saved only
// while the output exists.
struct setting_list {
    setting* head = nullptr;
};

// Receives one setting's data during a save: the host's writer form, so that anything that takes
// the settings block can take one setting's data.
using byte_sink = tessaphon::settings_writer;

// Told after every change of a setting's value.
class setting_watcher {
public:
    virtual void on_setting_changed(const char* key, setting& changed) = 0;
    setting_watcher* next_watcher = nullptr;

protected:
    ~setting_watcher() = default;
};

class setting {
public:
    virtual void write_value(byte_sink& sink) = 0;
    virtual void read_value(const void* bytes, std::uint32_t count) = 0;
    virtual void reset() = 0;

    // "" when the key copy could not be made.
    const char* key() const { return name_ ? name_ : ""; }
    setting* next() const { return next_; }
    void add_watcher(setting_watcher& watcher);

protected:
    setting(const char* key, setting_list& list);
    ~setting();
    void notify();

private:
    char* name_;
    setting_list* list_;
    setting* next_;
    setting_watcher* watchers_ = nullptr;
};

class setting_int final : public setting {
public:
    setting_int(const char* key, std::int32_t default_value);
    setting_int(const char* key, std::int32_t default_value, setting_list& list);

    void write_value(byte_sink& sink) override;
    void read_value(const void* bytes, std::uint32_t count) override;
    void reset() override;

    void set_value(std::int32_t value);
    std::int32_t get() const { return value_; }
    std::int32_t default_value() const { return default_; }
    explicit operator bool() const { return value_ != 0; }

private:
    std::int32_t value_;
    std::int32_t default_;
};

class setting_text final : public setting {
public:
    setting_text(const char* key, const char* default_text);
    setting_text(const char* key, const char* default_text, setting_list& list);
    ~setting_text();

    void write_value(byte_sink& sink) override;
    void read_value(const void* bytes, std::uint32_t count) override;
    void reset() override;

    const char* set_value(const char* text);
    // "" when unset.
    const char* get() const { return value_.get(); }
    const char* default_text() const { return default_ ? default_ : ""; }
    bool has_value() const { return value_.is_set(); }

private:
    heap_text value_;
    char* default_;
};

// Head of the registry: the setting constructed last.
setting* settings_registry();

} // namespace scribbet

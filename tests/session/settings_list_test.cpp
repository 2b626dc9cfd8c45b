// The host keeps its own list of the component's settings (to check a session's `set` lines): it
// must name every setting the component registers, with the same kind, and the bounds the host
// warns about must be the component's. A setting added on one side only fails here.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/output_stream.h"
#include "engine/update_cycle.h"
#include "session/session_script.h"
#include "settings/extra_outputs.h"
#include "settings/setting.h"

namespace {

// Every setting of the component's registry: key -> holds text.
std::map<std::string, bool> component_settings()
{
    std::map<std::string, bool> out;
    for (scribbet::setting* s = scribbet::settings_registry(); s != nullptr; s = s->next()) {
        bool is_text = dynamic_cast<scribbet::setting_text*>(s) != nullptr;
        EXPECT_TRUE(is_text || dynamic_cast<scribbet::setting_int*>(s) != nullptr) << s->key() << ": unknown kind";
        EXPECT_TRUE(out.emplace(s->key(), is_text).second) << s->key() << " is registered twice";
    }
    return out;
}

TEST(settings_list, host_names_every_component_setting_with_its_kind)
{
    std::map<std::string, bool> host;
    for (const tessaphon_host::session::known_setting& s : tessaphon_host::session::known_settings())
        EXPECT_TRUE(host.emplace(std::string(s.key), s.is_text).second) << s.key << " is listed twice";
    EXPECT_EQ(host, component_settings());
}

// An extra output's settings, by name after "output<N>_": the host's list against one output of the
// component, and the host's output numbers against the component's.
TEST(settings_list, host_names_every_extra_output_setting_with_its_kind)
{
    std::map<std::string, bool> host, component;
    for (const tessaphon_host::session::known_setting& s : tessaphon_host::session::extra_output_settings())
        EXPECT_TRUE(host.emplace(std::string(s.key), s.is_text).second) << s.key << " is listed twice";
    scribbet::extra_output& last = scribbet::extra_outputs.at(scribbet::max_extra_outputs - 1);
    const std::string prefix = "output" + std::to_string(last.number()) + "_";
    for (scribbet::setting* s = last.settings(); s != nullptr; s = s->next()) {
        std::string key = s->key();
        ASSERT_EQ(key.rfind(prefix, 0), 0u) << key;
        component.emplace(key.substr(prefix.size()), dynamic_cast<scribbet::setting_text*>(s) != nullptr);
    }
    EXPECT_EQ(host, component);
    EXPECT_EQ(tessaphon_host::session::first_extra_output, scribbet::first_extra_number);
    EXPECT_EQ(tessaphon_host::session::last_extra_output,
              scribbet::first_extra_number + scribbet::max_extra_outputs - 1);
}

const tessaphon_host::session::value_range* host_range(std::string_view key)
{
    static const std::vector<tessaphon_host::session::value_range> ranges = tessaphon_host::session::repaired_ranges();
    for (const tessaphon_host::session::value_range& r : ranges)
        if (r.key == key)
            return &r;
    return nullptr;
}

TEST(settings_list, host_warns_at_the_component_bounds)
{
    const tessaphon_host::session::value_range* timer = host_range("write_timer");
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->low, scribbet::min_timer_interval);
    EXPECT_EQ(timer->high, scribbet::max_timer_interval);
    // The encodings the component writes are exactly those the host lets pass without a warning.
    const tessaphon_host::session::value_range* format = host_range("file_format");
    ASSERT_NE(format, nullptr);
    for (std::int32_t v = -2; v < 16; ++v)
        EXPECT_EQ(scribbet::known_encoding(v), v >= format->low && v <= format->high) << "file_format " << v;
    // Every range names a setting the component has, as a number.
    std::map<std::string, bool> component = component_settings();
    for (const tessaphon_host::session::value_range& r : tessaphon_host::session::repaired_ranges()) {
        auto at = component.find(std::string(r.key));
        ASSERT_NE(at, component.end()) << r.key;
        EXPECT_FALSE(at->second) << r.key;
    }
}

} // namespace

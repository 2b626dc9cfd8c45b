// A heap that runs out reaches the component's own copies of texts as it reaches its buffers: a
// setting's text (set, or loaded from the settings block), a setting's default and the module
// name each read as empty when their copy finds no memory, and take a text whole again once
// there is memory. The posix stand-in fails every heap request from a size on.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "frame/host_connection.h"
#include "settings/component_settings.h"
#include "settings/setting.h"
#include "settings/settings_blob.h"
#include "virtual_system/test_interface.h"

namespace st = scribbet::settings;

namespace {

// Every heap request of `bytes` or more fails while this lives.
struct heap_runs_out {
    explicit heap_runs_out(std::size_t bytes) { posix_fail_heap_from(bytes); }
    ~heap_runs_out() { posix_fail_heap_from(0); }
    heap_runs_out(const heap_runs_out&) = delete;
    heap_runs_out& operator=(const heap_runs_out&) = delete;
};

constexpr std::size_t failing_from = 50000;
const std::string long_text(100000, 'x');

std::string le32(std::uint32_t v)
{
    const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
    return std::string(b, 4);
}

// One record of the settings block: key length, key, data length, data.
std::string record(const std::string& key, const std::string& data)
{
    return le32(static_cast<std::uint32_t>(key.size())) + key + le32(static_cast<std::uint32_t>(data.size())) + data;
}

void load(const std::string& block)
{
    scribbet::load_settings(block.data(), static_cast<std::int32_t>(block.size()));
}

class heap_faults : public testing::Test {
protected:
    void SetUp() override { scribbet::reset_settings(); }
    void TearDown() override
    {
        scribbet::reset_settings();
        scribbet::host_link_table.set_module_names("scribbet.dll", "scribbet_reliability");
    }
};

} // namespace

TEST_F(heap_faults, text_copies_that_find_no_memory_read_as_empty)
{
    struct holder {
        const char* name;
        std::function<void(const char*)> assign;
        std::function<const char*()> read;
    };
    const holder holders[] = {
        {"setting text set", [](const char* t) { st::quit_string.set_value(t); }, [] { return st::quit_string.get(); }},
        {"setting text loaded", [](const char* t) { load(record("stopped_string", t)); },
         [] { return st::stopped_string.get(); }},
        {"module name", [](const char* t) { scribbet::host_link_table.set_module_names("scribbet.dll", t); },
         [] { return scribbet::module_name(); }},
    };
    for (const holder& h : holders) {
        SCOPED_TRACE(h.name);
        h.assign("before");
        {
            heap_runs_out out(failing_from);
            h.assign(long_text.c_str());
            EXPECT_EQ(std::strlen(h.read()), 0u);
            // What fits below the failing size is still copied.
            h.assign("small");
            EXPECT_STREQ(h.read(), "small");
        }
        h.assign(long_text.c_str());
        EXPECT_EQ(std::strlen(h.read()), long_text.size());
    }
}

TEST_F(heap_faults, setting_whose_default_finds_no_memory_resets_to_empty)
{
    std::optional<heap_runs_out> out(std::in_place, failing_from);
    scribbet::setting_text probe("heap_fault_probe", long_text.c_str());
    out.reset();
    EXPECT_STREQ(probe.key(), "heap_fault_probe");
    EXPECT_EQ(std::strlen(probe.get()), 0u);
    EXPECT_EQ(std::strlen(probe.default_text()), 0u);
    probe.set_value("set");
    probe.reset();
    EXPECT_STREQ(probe.get(), "");
}

// The built component as a host meets it: the library loaded by path, its one export, the
// registry read from raw memory, every table called by slot number, and the settings block
// compared byte for byte. Each test loads the library afresh, so its statics start clean.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/string_text.h"
#include "default_settings.h"
#include "tessaphon/entry_point.h"
#include "tessaphon/guids.h"
#include "tessaphon/host_services.h"
#include "tessaphon/service_entry.h"
#include "test_support.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>

#include "virtual_system/test_interface.h"
#endif

namespace {

using text = tessaphon_host::string_text;
using bytes = std::vector<std::uint8_t>;

// Calls slot `slot` (from 1) of the object's table, as a host built with another compiler would:
// through the table pointer, in the platform's member calling convention.
#if defined(_WIN32) && defined(__i386__)
#define MEMBER_CALL __attribute__((thiscall))
#else
#define MEMBER_CALL
#endif

template <class R, class... A> R call_slot(void* object, int slot, A... args)
{
    using fn = R(MEMBER_CALL*)(void*, A...);
    void** table = *static_cast<void***>(object);
    return reinterpret_cast<fn>(table[slot - 1])(object, args...);
}

// A host that offers nothing: the component must cope without any host service.
class empty_host final : public tessaphon::host_callback_defaults {
public:
    tessaphon::service_object* enumerate_instances(const tessaphon::guid*, std::int32_t) override { return nullptr; }
    tessaphon::window get_main_window() override { return nullptr; }
};

// Keeps every write call apart, so the pattern of calls can be checked too.
class recording_writer final : public tessaphon::settings_writer {
public:
    std::uint32_t write(const void* data, std::uint32_t count) override
    {
        auto* p = static_cast<const std::uint8_t*>(data);
        calls.emplace_back(p, p + count);
        return count;
    }
    bytes joined() const
    {
        bytes out;
        for (const bytes& c : calls)
            out.insert(out.end(), c.begin(), c.end());
        return out;
    }
    std::vector<bytes> calls;
};

// A track the host hands to on_new_track / on_metadata_edit; formats every script as "N".
class fake_track final : public tessaphon::track_handle_defaults {
public:
    void add_ref() override {}
    void release() override {}
    tessaphon::track_info* info(std::int32_t) override { return nullptr; }
    std::int32_t format_title(tessaphon::text_buffer* out, const char*, const char*) override
    {
        out->set("N", tessaphon::no_limit);
        return 1;
    }
    void begin_info_read() override {}
    void end_info_read() override {}
};

// --- the settings block -------------------------------------------------------------------------

using record = test_support::setting_record;
using test_support::default_settings;
using test_support::defaults_with;

bytes encode(const std::vector<record>& records)
{
    std::string block = test_support::encode_block(records);
    return bytes(block.begin(), block.end());
}

record number(const std::string& key, std::int32_t value)
{
    return test_support::number_setting(key, value);
}
record text_value(const std::string& key, const std::string& value)
{
    return test_support::text_setting(key, value);
}

// --- the fixture ------------------------------------------------------------------------------

class loader : public testing::Test {
protected:
    void SetUp() override
    {
        std::string path = test_support::utf8(test_support::component_path());
#ifdef _WIN32
        module_ = LoadLibraryW(test_support::component_path().wstring().c_str());
        ASSERT_NE(module_, nullptr) << "cannot load " << path;
        auto entry = reinterpret_cast<tessaphon_get_interface_fn>(
            reinterpret_cast<void*>(GetProcAddress(module_, "tessaphon_get_interface")));
        instance_ = module_;
#else
        module_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module_, nullptr) << dlerror();
        auto entry = reinterpret_cast<tessaphon_get_interface_fn>(dlsym(module_, "tessaphon_get_interface"));
        instance_ = module_;
#endif
        ASSERT_NE(entry, nullptr) << "no export tessaphon_get_interface";
        link_ = entry(&host_, instance_);
        ASSERT_NE(link_, nullptr);
    }

    void TearDown() override
    {
        for (auto& [object, count] : taken_)
            for (int i = 0; i < count; ++i)
                call_slot<std::int32_t>(object, 1);
#ifdef _WIN32
        if (module_ != nullptr)
            FreeLibrary(module_);
#else
        if (module_ != nullptr)
            dlclose(module_);
#endif
    }

    std::vector<tessaphon::service_entry*> walk() const
    {
        std::vector<tessaphon::service_entry*> out;
        // next and the GUID are read from memory, as the host reads them.
        auto* e = call_slot<tessaphon::service_entry*>(link_, 2);
        while (e != nullptr && out.size() < 64) {
            out.push_back(e);
            e = *reinterpret_cast<tessaphon::service_entry**>(reinterpret_cast<char*>(e) + sizeof(void*));
        }
        return out;
    }

    // The registry holds entries of exactly these classes, in this order.
    void expect_registry(const std::vector<const char*>& expected) const;

    static tessaphon::guid class_of(tessaphon::service_entry* e)
    {
        tessaphon::guid g;
        std::memcpy(&g, reinterpret_cast<char*>(e) + 2 * sizeof(void*), sizeof g);
        return g;
    }

    // The object of the first entry of the class, through the entry's create slot.
    void* create(const tessaphon::guid& cls, int which = 0)
    {
        for (tessaphon::service_entry* e : walk())
            if (class_of(e) == cls && which-- == 0) {
                void* object = call_slot<void*>(e, 1);
                if (object != nullptr)
                    ++taken_[object];
                return object;
            }
        return nullptr;
    }

    bytes save()
    {
        recording_writer w;
        call_slot<void>(link_, 3, static_cast<tessaphon::settings_writer*>(&w));
        return w.joined();
    }

    void load(const bytes& block)
    {
        call_slot<void>(link_, 4, static_cast<const void*>(block.data()), static_cast<std::int32_t>(block.size()));
    }

    std::string info_text(int slot)
    {
        void* info = create(tessaphon::component_info_class);
        text out("untouched");
        call_slot<void>(info, slot, static_cast<tessaphon::text_buffer*>(&out));
        return out.text;
    }

    // Settings under which every write appends its text and a "|" to a scratch file, with every
    // event gate off except the ones named.
    void writes_to_scratch(const std::vector<std::string>& gates_on)
    {
        std::vector<record> changes = {
            text_value("file_name", output_),
            text_value("app_sep", "|"),
            text_value("stopped_string", "S"),
            text_value("quit_string", "Q"),
            number("plugin_on", 1),
            number("append_text", 1),
            number("use_titleformat", 0),
            number("write_txt", 0),
            number("write_onstop", 0),
            number("write_onstoptrack", 0),
            number("write_onpause", 0),
            number("write_onunpause", 0),
            number("on_pre", 0),
            number("on_vol_chg", 0),
            number("on_init", 0),
            number("on_quit", 0),
        };
        for (const std::string& g : gates_on)
            changes.push_back(number(g, 1));
        load(encode(defaults_with(changes)));
    }

    std::string output() const
    {
        return test_support::read_file(output_);
    }

    empty_host host_;
    tessaphon::host_link* link_ = nullptr;
    test_support::scratch_folder scratch_{"scribbet-loader"};
    std::string output_ = scratch_.file("out.txt");

private:
#ifdef _WIN32
    HMODULE module_ = nullptr;
#else
    void* module_ = nullptr;
#endif
    tessaphon::instance instance_ = nullptr;
    std::map<void*, int> taken_;
};

// --- registry and entry -----------------------------------------------------------------------

// A GUID from its registry text "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", so that the classes are
// checked against their published texts and not against the header the component compiles.
tessaphon::guid guid_from_text(const std::string& text)
{
    std::string hex;
    for (char c : text)
        if (std::isxdigit(static_cast<unsigned char>(c)))
            hex += c;
    EXPECT_EQ(hex.size(), 32u) << text;
    hex.resize(32, '0');
    auto field = [&](std::size_t at, std::size_t digits) { return std::stoul(hex.substr(at, digits), nullptr, 16); };
    tessaphon::guid g{};
    g.d1 = static_cast<std::uint32_t>(field(0, 8));
    g.d2 = static_cast<std::uint16_t>(field(8, 4));
    g.d3 = static_cast<std::uint16_t>(field(12, 4));
    for (std::size_t i = 0; i < 8; ++i)
        g.d4[i] = static_cast<std::uint8_t>(field(16 + 2 * i, 2));
    return g;
}

std::string guid_text(const tessaphon::guid& g)
{
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", static_cast<unsigned>(g.d1),
                  g.d2, g.d3, g.d4[0], g.d4[1], g.d4[2], g.d4[3], g.d4[4], g.d4[5], g.d4[6], g.d4[7]);
    return text;
}

void loader::expect_registry(const std::vector<const char*>& expected) const
{
    std::vector<tessaphon::service_entry*> entries = walk();
    ASSERT_EQ(entries.size(), expected.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        tessaphon::guid found = class_of(entries[i]);
        EXPECT_TRUE(found == guid_from_text(expected[i])) << "entry " << i << ": " << guid_text(found);
    }
}

TEST_F(loader, registry_lists_nine_services_newest_first)
{
    // In the order the host walks them: the last registered first.
    expect_registry({
        "{CC01B85A-5C66-4E66-810C-E8B89195F5CD}", // playback_events
        "{7838CB42-3A27-487E-9012-F0BD54631D81}", // startup_shutdown_hook
        "{7838CB42-3A27-487E-9012-F0BD54631D81}", // the watch on "CORE/Stop after current"
        "{7838CB42-3A27-487E-9012-F0BD54631D81}", // the watch on "CORE/Playback flow control"
        "{10BB3EBD-DDF7-4975-A3CC-23084829453E}", // component_info
        "{04B42C65-4E44-41FE-A7CC-C71156250CC0}", // menu_command
        "{7255E8D0-3FCF-4781-B93B-D06CB88DFAFA}", // prefs_page
        "{7255E8D0-3FCF-4781-B93B-D06CB88DFAFA}", // the page of the extra output files, under it
        "{7255E8D0-3FCF-4781-B93B-D06CB88DFAFA}", // the cover image page, under it too
    });
    EXPECT_EQ(call_slot<std::int32_t>(link_, 1), 29);
}

#ifndef _WIN32
// A load that finds no memory: the two watches' hooks, the only objects made on the heap as the
// library loads, are missing from the registry (the host could not reach them, so the watches never
// look for their settings), and the library answers all the same.
class loader_without_memory : public loader {
protected:
    void SetUp() override
    {
        posix_fail_heap_from(1);
        loader::SetUp();
        posix_fail_heap_from(0);
    }
    void TearDown() override
    {
        posix_fail_heap_from(0);
        loader::TearDown();
    }
};

TEST_F(loader_without_memory, leaves_the_watch_hooks_out_of_the_registry)
{
    expect_registry({
        "{CC01B85A-5C66-4E66-810C-E8B89195F5CD}", // playback_events
        "{7838CB42-3A27-487E-9012-F0BD54631D81}", // startup_shutdown_hook
        "{10BB3EBD-DDF7-4975-A3CC-23084829453E}", // component_info
        "{04B42C65-4E44-41FE-A7CC-C71156250CC0}", // menu_command
        "{7255E8D0-3FCF-4781-B93B-D06CB88DFAFA}", // prefs_page
        "{7255E8D0-3FCF-4781-B93B-D06CB88DFAFA}", // the page of the extra output files
        "{7255E8D0-3FCF-4781-B93B-D06CB88DFAFA}", // the cover image page
    });
    EXPECT_EQ(call_slot<std::int32_t>(link_, 1), 29);
    EXPECT_FALSE(save().empty());
}
#endif

TEST_F(loader, create_hands_out_the_same_object_with_one_more_reference)
{
    tessaphon::service_entry* entry = walk().front();
    void* first = call_slot<void*>(entry, 1);
    void* second = call_slot<void*>(entry, 1);
    EXPECT_EQ(first, second);
    // The component's own reference and the two just taken: add_ref answers 4, release 3 and 2.
    EXPECT_EQ(call_slot<std::int32_t>(first, 2), 4);
    EXPECT_EQ(call_slot<std::int32_t>(first, 1), 3);
    EXPECT_EQ(call_slot<void*>(first, 3, static_cast<void*>(&entry)), nullptr);
    call_slot<void>(entry, 2, first); // on_last_release: nothing happens
    EXPECT_EQ(call_slot<std::int32_t>(first, 1), 2);
    EXPECT_EQ(call_slot<std::int32_t>(first, 1), 1);
}

// A host that gives back one reference too many must not destroy a service: every object lives
// until the library is unloaded, and stays usable below a count of 1.
TEST_F(loader, release_past_the_last_reference_destroys_nothing)
{
    for (tessaphon::service_entry* entry : walk()) {
        void* object = call_slot<void*>(entry, 1);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(call_slot<std::int32_t>(object, 1), 1);
        EXPECT_EQ(call_slot<std::int32_t>(object, 1), 0);
        EXPECT_EQ(call_slot<std::int32_t>(object, 1), -1);
        EXPECT_EQ(call_slot<void*>(entry, 1), object) << "the same object after its count fell below 1";
        EXPECT_EQ(call_slot<void*>(object, 3, static_cast<void*>(nullptr)), nullptr);
        // Back to the component's own reference, for the checks below.
        EXPECT_EQ(call_slot<std::int32_t>(object, 2), 1);
    }
    EXPECT_EQ(info_text(5), "Scribbet");
    EXPECT_EQ(walk().size(), 9u);
}

// --- component_info and host_link, slot by slot ---------------------------------------------

TEST_F(loader, component_info_slots_answer_their_texts)
{
    EXPECT_EQ(info_text(4), "") << "module name before the host names the module";
    EXPECT_EQ(info_text(5), "Scribbet");
    EXPECT_EQ(info_text(6), "1.3 test ");
    std::string about = info_text(7);
    EXPECT_EQ(about.rfind("written by ", 0), 0u) << about;
    // Three paragraphs, each after a blank line (either line-break convention).
    auto paragraph_at = [&](const std::string& start) {
        std::size_t at = about.find(start);
        if (at == std::string::npos)
            return std::string::npos;
        std::string before = about.substr(0, at);
        auto ends = [&](const std::string& tail) {
            return before.size() >= tail.size() && before.compare(before.size() - tail.size(), tail.size(), tail) == 0;
        };
        return ends("\n\n") || ends("\r\n\r\n") ? at : std::string::npos;
    };
    std::size_t tabs = paragraph_at("tabs control code by ");
    std::size_t site = paragraph_at("website: ");
    EXPECT_NE(tabs, std::string::npos) << about;
    EXPECT_NE(site, std::string::npos) << about;
    EXPECT_LT(tabs, site);
}

TEST_F(loader, module_name_follows_the_second_text_of_the_last_call)
{
    call_slot<void>(link_, 6, "first", "second");
    EXPECT_EQ(info_text(4), "second");
    call_slot<void>(link_, 6, "again", "scribbet");
    EXPECT_EQ(info_text(4), "scribbet");
    call_slot<void>(link_, 7, true); // the host flag changes nothing
    EXPECT_EQ(info_text(4), "scribbet");
    EXPECT_EQ(save(), encode(default_settings()));
    EXPECT_EQ(call_slot<std::int32_t>(link_, 1), 29);
}

TEST_F(loader, settings_slots_save_load_and_reset)
{
    bytes changed = encode(
        defaults_with({number("write_timer", 500), text_value("file_name", "d:\\x.txt"), number("plugin_on", 1)}));
    load(changed);
    EXPECT_EQ(save(), changed);
    call_slot<void>(link_, 5);
    EXPECT_EQ(save(), encode(default_settings()));
}

// --- the settings block ----------------------------------------------------------------------

TEST_F(loader, saved_defaults_match_the_block_byte_for_byte)
{
    recording_writer w;
    call_slot<void>(link_, 3, static_cast<tessaphon::settings_writer*>(&w));
    bytes block = w.joined();
    EXPECT_EQ(block, encode(default_settings()));

    // The three documented records, as bytes.
    const bytes write_txt = {0x09, 0, 0, 0, 'w', 'r', 'i', 't', 'e', '_', 't', 'x', 't', 0x04, 0, 0, 0, 0x01, 0, 0, 0};
    const bytes write_timer = {0x0B, 0,   0,   0,    'w', 'r', 'i', 't',  'e',  '_', 't', 'i',
                               'm',  'e', 'r', 0x04, 0,   0,   0,   0xE8, 0x03, 0,   0};
    const bytes app_sep = {0x07, 0, 0, 0, 'a', 'p', 'p', '_', 's', 'e', 'p', 0x02, 0, 0, 0, 0x0D, 0x0A};
    auto contains = [&](const bytes& piece) {
        return std::search(block.begin(), block.end(), piece.begin(), piece.end()) != block.end();
    };
    EXPECT_TRUE(contains(write_timer));
    EXPECT_TRUE(contains(app_sep));
    // write_txt ends the 26 published settings; the one-step replace, the first added since,
    // follows it (and any added later follow that, as default_settings() lists them).
    const bytes newest = {19,  0,   0,   0,   'r', 'e', 'p', 'l', 'a', 'c', 'e', '_', 'i', 'n', '_', 'o',
                          'n', 'e', '_', 's', 't', 'e', 'p', 4,   0,   0,   0,   0,   0,   0,   0};
    bytes tail = write_txt;
    tail.insert(tail.end(), newest.begin(), newest.end());
    EXPECT_TRUE(contains(tail)) << "write_txt, then replace_in_one_step";
    const std::string first_key = "last_file_written";
    EXPECT_EQ(std::string(block.begin() + 4, block.begin() + 4 + static_cast<std::ptrdiff_t>(first_key.size())),
              first_key);

    // Per setting: the key length, the key, the data length, and the data only when there is some.
    std::size_t call = 0;
    for (const record& r : default_settings()) {
        ASSERT_LT(call + 2, w.calls.size());
        EXPECT_EQ(w.calls[call].size(), 4u) << r.key;
        EXPECT_EQ(std::string(w.calls[call + 1].begin(), w.calls[call + 1].end()), r.key);
        EXPECT_EQ(w.calls[call + 2].size(), 4u) << r.key;
        std::size_t data = r.is_text ? r.text.size() : 4;
        call += 3;
        if (data > 0) {
            ASSERT_LT(call, w.calls.size());
            EXPECT_EQ(w.calls[call].size(), data) << r.key;
            ++call;
        }
    }
    EXPECT_EQ(call, w.calls.size());
}

TEST_F(loader, loaded_block_is_saved_back_unchanged)
{
    bytes block = encode(
        defaults_with({text_value("format_string_new", "%title% \xC3\xA9"), text_value("app_sep", ""),
                       number("file_format", 2), number("write_timer", -7), text_value("last_file_written", "x")}));
    load(block);
    EXPECT_EQ(save(), block);
    load(save());
    EXPECT_EQ(save(), block);
}

// --- the other tables, slot by slot ----------------------------------------------------------

TEST_F(loader, prefs_page_names_its_place)
{
    void* page = create(tessaphon::prefs_page_class);
    ASSERT_NE(page, nullptr);
    EXPECT_STREQ(call_slot<const char*>(page, 5), "Scribbet");
    EXPECT_STREQ(call_slot<const char*>(page, 6), "Components");
#ifndef _WIN32
    EXPECT_EQ(call_slot<void*>(page, 4, static_cast<void*>(nullptr)), nullptr) << "no windows natively";
#endif
}

TEST_F(loader, menu_command_slots_answer_in_order)
{
    writes_to_scratch({});
    void* menu = create(tessaphon::menu_command_class);
    ASSERT_NE(menu, nullptr);
    const std::string path = "Scribbet/Write text file now";
    EXPECT_EQ(call_slot<std::int32_t>(menu, 4, std::int32_t{77}), 1);
    EXPECT_EQ(call_slot<std::int32_t>(menu, 5), 0);
    EXPECT_EQ(call_slot<std::int32_t>(menu, 6), 1);
    EXPECT_EQ(call_slot<const char*>(menu, 7, std::int32_t{0}), path);
    EXPECT_EQ(call_slot<const char*>(menu, 7, std::int32_t{5}), nullptr);
    for (std::int32_t index : {1, -1}) {
        text untouched("keep");
        EXPECT_FALSE(call_slot<bool>(menu, 8, index, static_cast<void*>(nullptr),
                                     static_cast<tessaphon::text_buffer*>(&untouched), static_cast<void*>(nullptr)));
        EXPECT_EQ(untouched.text, "keep");
    }
    text copied;
    EXPECT_TRUE(call_slot<bool>(menu, 8, std::int32_t{0}, static_cast<void*>(nullptr),
                                static_cast<tessaphon::text_buffer*>(&copied), static_cast<void*>(nullptr)));
    EXPECT_EQ(copied.text, path);
    for (std::int32_t index : {0, 1, -1}) {
        EXPECT_FALSE(call_slot<bool>(menu, 10, index, static_cast<void*>(nullptr), static_cast<void*>(nullptr)));
        EXPECT_FALSE(call_slot<bool>(menu, 12, index));
    }
    EXPECT_FALSE(call_slot<bool>(menu, 13));
    EXPECT_EQ(call_slot<const char*>(menu, 14), path);
    EXPECT_EQ(output(), "<missing>") << "none of the questions wrote";

    // The three ways to run the command each write once (the main switch does not matter); the
    // other indexes do nothing.
    call_slot<void>(menu, 9, std::int32_t{1}, static_cast<void*>(nullptr), static_cast<void*>(nullptr));
    call_slot<void>(menu, 11, std::int32_t{1});
    EXPECT_EQ(output(), "<missing>");
    call_slot<void>(menu, 9, std::int32_t{0}, static_cast<void*>(nullptr), static_cast<void*>(nullptr));
    EXPECT_EQ(output(), "S");
    call_slot<void>(menu, 11, std::int32_t{0});
    EXPECT_EQ(output(), "S|S");
    call_slot<void>(menu, 15);
    EXPECT_EQ(output(), "S|S|S");
}

// Each playback event with only its own gate open: calling every slot in turn writes exactly once.
TEST_F(loader, playback_events_slots_reach_their_handlers)
{
    struct gate_case {
        const char* gate;
        const char* written;
    };
    const gate_case cases[] = {
        {"write_txt", "N"},         // 5 on_new_track
        {"write_onstop", "S"},      // 6 on_stop(0)
        {"write_onstoptrack", "S"}, // 6 on_stop(2)
        {"write_onpause", "S"},     // 8 on_pause_change(1)
        {"write_onunpause", "S"},   // 8 on_pause_change(0)
        {"on_pre", "N"},            // 9 on_metadata_edit
        {"on_vol_chg", "S"},        // 11 on_volume_change
        {"on_init", "<missing>"},   // not an event of this service
    };
    void* events = create(tessaphon::playback_events_class);
    ASSERT_NE(events, nullptr);
    fake_track track;
    auto* handle = static_cast<tessaphon::track_handle*>(&track);
    for (const gate_case& c : cases) {
        std::filesystem::remove(std::filesystem::u8path(output_));
        writes_to_scratch({c.gate});
        call_slot<void>(events, 4);
        call_slot<void>(events, 5, handle);
        call_slot<void>(events, 6, std::int32_t{0});
        call_slot<void>(events, 6, std::int32_t{2});
        call_slot<void>(events, 7, 1.5);
        call_slot<void>(events, 8, std::int32_t{1});
        call_slot<void>(events, 8, std::int32_t{0});
        call_slot<void>(events, 9, handle);
        call_slot<void>(events, 10, 2.5);
        call_slot<void>(events, 11, std::int32_t{-100});
        EXPECT_EQ(output(), c.written) << c.gate;
    }
}

TEST_F(loader, start_stop_slots_write_the_start_and_quit_texts_once)
{
    writes_to_scratch({"on_init", "on_quit"});
    std::vector<void*> services;
    for (int i = 0; i < 3; ++i)
        services.push_back(create(tessaphon::start_stop_class, i));
    for (void* s : services) {
        ASSERT_NE(s, nullptr);
        call_slot<void>(s, 4);
    }
    EXPECT_EQ(output(), "S");
    for (void* s : services)
        call_slot<void>(s, 5);
    EXPECT_EQ(output(), "S|Q");
}

} // namespace

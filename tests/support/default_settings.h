#pragma once
// Every setting with its default, written out by hand from the settings' published table and
// never taken from the component's code, so that a changed default fails the tests that use it.
// In the order the component saves them (the reverse of construction) and with the block's byte
// form, for the tests that compare saved blocks byte for byte. Tests that need every setting's name
// read it here; settings_blob_test and loader_test hold this list to the component's registry, so
// a setting added there is appended at the end here.
#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

inline const char default_playing_script[] =
    "//This is the default string. Remember this string uses titleformatting, and $char(13)$char(10) forces a new "
    "line, and also that the quit string doesnt not use titleformatting, it is just normal text. See help for a list "
    "of special fields.\r\n\r\n$if(%_is_paused%,Paused,Now "
    "Playing):$char(13)$char(10)\r\n[%artist%]$char(13)$char(10)\r\n[%title%]$char(13)$char(10)\r\n[%album%]";
inline const char default_stopped_script[] =
    "//This is a example of a more complex stop string. You do not have to use %_stop_reason%, you can just use a "
    "normal string or turn off titleformatting here if desired.\r\n\r\n$select(%_stop_reason%,Stopped.,Stopped "
    "'('end of playlist')',Track info pending...,Stopped.)";
static_assert(sizeof default_playing_script - 1 == 368, "the playing script's default is 368 bytes");
static_assert(sizeof default_stopped_script - 1 == 264, "the stopped script's default is 264 bytes");

struct setting_record {
    std::string key;
    bool is_text;
    std::string text;
    std::int32_t number;
};

inline setting_record number_setting(const std::string& key, std::int32_t value)
{
    return {key, false, "", value};
}
inline setting_record text_setting(const std::string& key, const std::string& value)
{
    return {key, true, value, 0};
}

inline const std::vector<setting_record>& default_settings()
{
    static const std::vector<setting_record> records = {
        text_setting("last_file_written", ""),
        text_setting("quit_string", "tessaphon not running."),
        text_setting("app_sep", "\r\n"),
        text_setting("stopped_string", default_stopped_script),
        text_setting("format_string_new", default_playing_script),
        text_setting("file_name", "c:\\nowplaying.txt"),
        number_setting("use_titleformat", 1),
        number_setting("on_sac_change", 0),
        number_setting("on_flow_change", 0),
        number_setting("on_vol_chg", 0),
        number_setting("plugin_on", 0),
        number_setting("smart_timer", 0),
        number_setting("show_error", 1),
        number_setting("on_pre", 1),
        number_setting("on_quit", 1),
        number_setting("on_init", 1),
        number_setting("write_on_string_change", 1),
        number_setting("write_onunpause", 1),
        number_setting("write_onpause", 1),
        number_setting("timer_setting", 0),
        number_setting("write_timer", 1000),
        number_setting("append_text", 0),
        number_setting("file_format", 0),
        number_setting("write_onstoptrack", 1),
        number_setting("write_onstop", 1),
        number_setting("write_txt", 1),
        number_setting("replace_in_one_step", 0), // beyond the published 26, appended after them
        number_setting("cover_on", 0),            // the cover output's, appended after it
        text_setting("cover_file", "c:\\nowplaying-cover.jpg"),
        text_setting("cover_names", "cover;folder;front;albumart"),
        text_setting("cover_placeholder", ""),
    };
    return records;
}

// An extra output's records at their defaults, in the order they are saved: output 2 to 9, after
// the main file's and only while the output exists.
inline std::vector<setting_record> extra_output_defaults(int number)
{
    const std::string p = "output" + std::to_string(number) + "_";
    return {
        number_setting(p + "on", 1),
        text_setting(p + "file_name", ""),
        number_setting(p + "file_format", 3),
        number_setting(p + "append_text", 0),
        text_setting(p + "app_sep", "\r\n"),
        number_setting(p + "replace_in_one_step", 1),
        text_setting(p + "format_string_new", "[%artist% - ]%title%"),
        text_setting(p + "stopped_string", ""),
        number_setting(p + "use_titleformat", 1),
        text_setting(p + "quit_string", ""),
        text_setting(p + "last_file_written", ""),
    };
}

inline const setting_record& default_of(const std::string& key)
{
    for (const setting_record& r : default_settings())
        if (r.key == key)
            return r;
    static const setting_record none{"", false, "", 0};
    return none;
}

// The defaults with some values changed.
inline std::vector<setting_record> defaults_with(const std::vector<setting_record>& changes)
{
    std::vector<setting_record> all = default_settings();
    for (const setting_record& c : changes)
        for (setting_record& r : all)
            if (r.key == c.key)
                r = c;
    return all;
}

// One record of the settings block: key length, key, value length, value; lengths and numbers as
// 32-bit little-endian.
inline void append_le32(std::string& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>(value >> (8 * i));
}

inline std::string encode_record(const setting_record& r)
{
    std::string out;
    append_le32(out, static_cast<std::uint32_t>(r.key.size()));
    out += r.key;
    if (r.is_text) {
        append_le32(out, static_cast<std::uint32_t>(r.text.size()));
        out += r.text;
    } else {
        append_le32(out, 4);
        append_le32(out, static_cast<std::uint32_t>(r.number));
    }
    return out;
}

inline std::string encode_block(const std::vector<setting_record>& records)
{
    std::string out;
    for (const setting_record& r : records)
        out += encode_record(r);
    return out;
}

} // namespace test_support

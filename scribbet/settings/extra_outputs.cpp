#include "settings/extra_outputs.h"

#include <cstring>

#include "settings/value_sink.h"
#include "text/text_buffer.h"

namespace scribbet {

namespace {

// The stored encodings and write modes, as the main file's settings number them.
constexpr std::int32_t encoding_utf8 = 1;
constexpr std::int32_t encoding_utf16le = 2;
constexpr std::int32_t encoding_utf8_no_mark = 3;
constexpr std::int32_t mode_overwrite = 0;
constexpr std::int32_t mode_append = 1;

const char line_break[] = "\r\n";

// Room for "output9_" and the longest name.
constexpr std::size_t key_room = 40;

// A key built for one constructor call: the setting copies it.
struct output_key {
    output_key(std::int32_t number, const char* name)
    {
        std::strcpy(text, "output");
        std::size_t at = std::strlen(text);
        text[at++] = static_cast<char>('0' + number);
        text[at++] = '_';
        std::strcpy(text + at, name);
    }
    char text[key_room];
};

// A new output starts as a one-line field; the scripts of the main file are a tour of its
// features, and their comment line would be written into every field.
const char default_playing[] = "[%artist% - ]%title%";

// `main_file` with "-<number>" before its extension, in its folder: "c:\nowplaying.txt" gives
// "c:\nowplaying-2.txt".
void name_beside(text_buffer& out, const char* main_file, std::int32_t number)
{
    const char* name = main_file;
    for (const char* c = main_file; *c != '\0'; ++c)
        if (*c == '\\' || *c == '/')
            name = c + 1;
    const char* dot = std::strrchr(name, '.');
    if (dot == nullptr || dot == name)
        dot = name + std::strlen(name);
    out.set(main_file, static_cast<std::uint32_t>(dot - main_file));
    if (out.length() == 0 || name == dot)
        out.append("nowplaying", no_limit);
    const char suffix[3] = {'-', static_cast<char>('0' + number), '\0'};
    out.append(suffix, no_limit);
    out.append(*dot != '\0' ? dot : ".txt", no_limit);
}

} // namespace

extra_output::extra_output(std::int32_t number)
    : number_(number), last_file_written(output_key(number, "last_file_written").text, "", list_),
      quit_string(output_key(number, "quit_string").text, "", list_),
      use_titleformat(output_key(number, "use_titleformat").text, 1, list_),
      stopped_string(output_key(number, "stopped_string").text, "", list_),
      format_string_new(output_key(number, "format_string_new").text, default_playing, list_),
      replace_in_one_step(output_key(number, "replace_in_one_step").text, 1, list_),
      app_sep(output_key(number, "app_sep").text, line_break, list_),
      append_text(output_key(number, "append_text").text, mode_overwrite, list_),
      file_format(output_key(number, "file_format").text, encoding_utf8_no_mark, list_),
      file_name(output_key(number, "file_name").text, "", list_), on(output_key(number, "on").text, 1, list_)
{
}

setting* extra_output::find(const char* key) const
{
    for (setting* s = list_.head; s != nullptr; s = s->next())
        if (std::strcmp(s->key(), key) == 0)
            return s;
    return nullptr;
}

void extra_output::reset()
{
    for (setting* s = list_.head; s != nullptr; s = s->next())
        s->reset();
}

void extra_output::copy_from(const extra_output& other)
{
    // Both lists were built by the same constructor, so their settings pair up in order.
    value_sink sink;
    for (setting *to = list_.head, *from = other.list_.head; to != nullptr && from != nullptr;
         to = to->next(), from = from->next()) {
        sink.empty();
        from->write_value(sink);
        to->read_value(sink.data(), sink.size());
    }
    last_file_written.reset();
}

extra_output_list::extra_output_list()
    : outputs_{extra_output{2}, extra_output{3}, extra_output{4}, extra_output{5},
               extra_output{6}, extra_output{7}, extra_output{8}, extra_output{9}}
{
    static_assert(max_extra_outputs == 8, "one output per number from 2 to 9");
}

std::int32_t extra_output_list::add(const char* main_file)
{
    if (count_ == max_extra_outputs)
        return -1;
    extra_output& output = outputs_[count_];
    output.reset();
    text_buffer name;
    name_beside(name, main_file != nullptr ? main_file : "", output.number());
    output.file_name.set_value(name.get_text());
    return count_++;
}

std::int32_t extra_output_list::duplicate(std::int32_t index)
{
    if (count_ == max_extra_outputs || index < 0 || index >= count_)
        return -1;
    for (std::int32_t i = count_; i > index + 1; --i)
        outputs_[i].copy_from(outputs_[i - 1]);
    outputs_[index + 1].copy_from(outputs_[index]);
    ++count_;
    return index + 1;
}

void extra_output_list::remove(std::int32_t index)
{
    if (index < 0 || index >= count_)
        return;
    for (std::int32_t i = index; i + 1 < count_; ++i) {
        outputs_[i].copy_from(outputs_[i + 1]);
        // The file it last wrote moves with it: Open file still finds it.
        outputs_[i].last_file_written.set_value(outputs_[i + 1].last_file_written.get());
    }
    outputs_[--count_].reset();
}

void extra_output_list::reset()
{
    for (extra_output& output : outputs_)
        output.reset();
    count_ = 0;
}

setting* extra_output_list::setting_for_key(const char* key)
{
    // "output<digit>_": anything else is no extra output's.
    if (std::strncmp(key, "output", 6) != 0 || key[6] < '0' + first_extra_number ||
        key[6] >= '0' + first_extra_number + max_extra_outputs || key[7] != '_')
        return nullptr;
    std::int32_t index = key[6] - '0' - first_extra_number;
    setting* found = outputs_[index].find(key);
    if (found != nullptr && count_ <= index)
        count_ = index + 1;
    return found;
}

namespace {

// What each preset sets, in the order of output_preset. Every preset writes its stopped text as
// it stands (no dummy formatting) and no quit text; a separator is set only where it appends.
struct preset_values {
    std::int32_t file_format;
    std::int32_t append_text;
    std::int32_t replace_in_one_step;
    const char* app_sep; // none: left as it is
    const char* format_string_new;
    const char* stopped_string;
};

const preset_values presets[] = {
    {encoding_utf8_no_mark, mode_overwrite, 1, nullptr, "[%title%]", ""},
    {encoding_utf16le, mode_overwrite, 1, nullptr,
     "$if(%_is_paused%,Paused,Now playing)$crlf()[%artist%]$crlf()[%title%]$crlf()%_time_elapsed%[ / "
     "%_time_total%]",
     "Stopped\r\n\r\n\r\n"},
    {encoding_utf8, mode_append, 0, line_break, "%artist% - %title%", ""},
};
static_assert(sizeof presets / sizeof presets[0] == output_preset_count, "one row per preset");

} // namespace

void apply_preset(extra_output& output, output_preset preset)
{
    auto index = static_cast<std::size_t>(preset);
    if (index >= sizeof presets / sizeof presets[0])
        return;
    const preset_values& values = presets[index];
    output.file_format.set_value(values.file_format);
    output.append_text.set_value(values.append_text);
    output.replace_in_one_step.set_value(values.replace_in_one_step);
    if (values.app_sep != nullptr)
        output.app_sep.set_value(values.app_sep);
    output.format_string_new.set_value(values.format_string_new);
    output.use_titleformat.set_value(0);
    output.stopped_string.set_value(values.stopped_string);
    output.quit_string.set_value("");
}

} // namespace scribbet

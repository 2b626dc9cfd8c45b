#pragma once
// The output files besides the main one: up to eight more, numbered 2 to 9 after the main file,
// each with its own file, encoding, write mode, one-step replace and scripts. Their settings are
// kept out of the registry and saved after its records, and only for the outputs that exist, so
// that a block without any is the block of old, and a build that does not know them passes their
// records over as it passes over any key it does not know.
#include <cstdint>

#include "settings/setting.h"

namespace scribbet {

constexpr std::int32_t max_extra_outputs = 8;
// The main file is output 1; the extra ones follow it.
constexpr std::int32_t first_extra_number = 2;

// One extra output's settings, keyed "output<number>_<name>" with the main file's own names (and
// "on" for the output's own switch), so a reader of a block or a session sees which is which.
class extra_output {
public:
    explicit extra_output(std::int32_t number);
    extra_output(const extra_output&) = delete;
    extra_output& operator=(const extra_output&) = delete;

    std::int32_t number() const { return number_; }
    // Its settings, in the order they are saved.
    setting* settings() const { return list_.head; }
    // The setting of this output stored under `key`, or none.
    setting* find(const char* key) const;
    void reset();
    // Every value of `other`, the record of the last file written excepted: that file is not
    // this output's.
    void copy_from(const extra_output& other);

private:
    std::int32_t number_;
    // Constructed before the settings that link into it.
    setting_list list_;

public:
    // Declared in the reverse of their saved order: each setting goes to the front of the list.
    setting_text last_file_written;
    setting_text quit_string;
    setting_int use_titleformat;
    setting_text stopped_string;
    setting_text format_string_new;
    setting_int replace_in_one_step;
    setting_text app_sep;
    setting_int append_text;
    setting_int file_format;
    setting_text file_name;
    setting_int on;
};

// The extra outputs in use are the first `count()`; the others wait at their defaults.
class extra_output_list {
public:
    extra_output_list();

    std::int32_t count() const { return count_; }
    extra_output& at(std::int32_t index) { return outputs_[index]; }

    // A new output at the end, at its defaults with a file name beside `main_file`; its index, or
    // -1 when all are in use.
    std::int32_t add(const char* main_file);
    // A copy of output `index` right after it; the new one's index, or -1 when all are in use.
    std::int32_t duplicate(std::int32_t index);
    // The outputs after it move up one place.
    void remove(std::int32_t index);
    // No output in use, every one at its defaults.
    void reset();

    // For a load: the setting a stored key names, making its output one in use (with those before
    // it); none for a key of no extra output.
    setting* setting_for_key(const char* key);

private:
    extra_output outputs_[max_extra_outputs];
    std::int32_t count_ = 0;
};

extern extra_output_list extra_outputs;

// One-click starting points for an output's settings; the file name and switch stay.
enum class output_preset : std::int32_t {
    // One field for a stream's text source: UTF-8 without a mark, overwrite, replaced in one step.
    overlay_field,
    // Several lines for a desktop widget: UTF-16LE with its mark.
    widget,
    // One line per track added to a log: UTF-8, append, a line break between entries.
    played_log,
};
constexpr std::int32_t output_preset_count = 3;
void apply_preset(extra_output& output, output_preset preset);

} // namespace scribbet

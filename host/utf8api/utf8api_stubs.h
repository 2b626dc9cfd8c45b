#pragma once
// The recorded state behind the host options, shared by both builds of the library.
#include <string>

namespace utf8api_internal {

struct file_dialog_record {
    int mode = 0;
    std::string answer;
    int calls = 0;
    std::string fields[5];
};

struct shell_record {
    bool stubbed = false;
    int calls = 0;
    std::string last_file;
};

file_dialog_record& file_dialog();
shell_record& shell();

inline std::string text_or_empty(const char* text)
{
    return text != nullptr ? text : "";
}

} // namespace utf8api_internal

#pragma once
// A field source over a fixed list, looked up case-insensitively as the host's own source does.
#include "titleformat/titleformat.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

namespace tessaphon_host::titleformat::testing {

class field_map final : public field_source {
public:
    field_map(std::initializer_list<std::pair<std::string, std::string>> entries) : entries_(entries) {}

    bool lookup(std::string_view name, std::string& value) const override
    {
        asked.emplace_back(name);
        for (const auto& [key, v] : entries_) {
            if (same_ignoring_ascii_case(key, name)) {
                value = v;
                return true;
            }
        }
        return false;
    }

    mutable std::vector<std::string> asked; // names as the formatter passed them

private:
    static bool same_ignoring_ascii_case(std::string_view a, std::string_view b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
        });
    }

    std::vector<std::pair<std::string, std::string>> entries_;
};

struct script_case {
    const char* script;
    const char* expected;
    bool ok = true;
};

} // namespace tessaphon_host::titleformat::testing

// The user guide's settings tables are a second copy of the settings registry and of the page:
// every stored key has its row, every row names a stored key, a number setting's default is the
// one in its row, and the controls the rows name are the page's. A setting added, renamed, given
// another default or another label without the guide fails here.
#include "settings/extra_outputs.h"
#include "settings/setting.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace scribbet {
namespace {

std::string read_guide()
{
    std::ifstream in(SCRIBBET_USER_GUIDE, std::ios::binary);
    EXPECT_TRUE(in) << SCRIBBET_USER_GUIDE;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The lines of one "## " section, without its heading.
std::vector<std::string> section_lines(const std::string& guide, const std::string& heading)
{
    std::vector<std::string> lines;
    std::istringstream in(guide);
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("## ", 0) == 0) {
            inside = line == "## " + heading;
            continue;
        }
        if (inside)
            lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> cells_of(const std::string& row)
{
    std::vector<std::string> cells;
    std::size_t from = 1;
    for (std::size_t bar; (bar = row.find(" |", from)) != std::string::npos; from = bar + 2) {
        std::string cell = row.substr(from, bar - from);
        cells.push_back(cell.substr(cell.find_first_not_of(' ')));
    }
    return cells;
}

// One row of a table whose first column is "Key": the key, its "Control" cell (none in the table
// of settings without one) and its "Values (default)" cell.
struct setting_row {
    std::string control;
    std::string values;
    int rows = 0;
};

std::size_t column_named(const std::vector<std::string>& header, const std::string& name)
{
    std::size_t column = 0;
    while (column < header.size() && header[column].rfind(name, 0) != 0)
        ++column;
    return column;
}

std::map<std::string, setting_row> setting_rows(const std::vector<std::string>& lines)
{
    std::map<std::string, setting_row> rows;
    std::size_t values_column = 0;
    std::size_t control_column = 0;
    bool in_key_table = false;
    for (const std::string& line : lines) {
        if (line.rfind("|", 0) != 0) {
            in_key_table = false;
            continue;
        }
        std::vector<std::string> cells = cells_of(line);
        if (cells.empty() || cells[0].rfind("---", 0) == 0)
            continue;
        if (cells[0] == "Key") {
            in_key_table = true;
            values_column = column_named(cells, "Values");
            control_column = column_named(cells, "Control");
            continue;
        }
        if (!in_key_table || cells[0].size() < 3 || cells[0].front() != '`' || cells[0].back() != '`')
            continue;
        setting_row& row = rows[cells[0].substr(1, cells[0].size() - 2)];
        ++row.rows;
        if (values_column < cells.size())
            row.values = cells[values_column];
        if (control_column < cells.size())
            row.control = cells[control_column];
    }
    return rows;
}

// The texts in double quotes in `text`.
std::vector<std::string> quoted_in(const std::string& text)
{
    static const std::regex quoted(R"re("([^"\\]*)")re");
    std::vector<std::string> out;
    for (auto m = std::sregex_iterator(text.begin(), text.end(), quoted); m != std::sregex_iterator(); ++m)
        out.push_back((*m)[1].str());
    return out;
}

TEST(user_guide, settings_tables_list_the_registry_once_each)
{
    const std::map<std::string, setting_row> rows = setting_rows(section_lines(read_guide(), "Every setting"));
    std::set<std::string> keys;
    for (setting* s = settings_registry(); s != nullptr; s = s->next())
        keys.insert(s->key());
    ASSERT_FALSE(keys.empty());

    for (const std::string& key : keys) {
        auto row = rows.find(key);
        if (row == rows.end())
            ADD_FAILURE() << "no row for " << key << " under \"Every setting\"";
        else
            EXPECT_EQ(row->second.rows, 1) << key << " has more than one row";
    }
    for (const auto& [key, row] : rows)
        EXPECT_EQ(keys.count(key), 1u) << "the guide has a row for " << key << ", which is not stored";
}

TEST(user_guide, number_defaults_are_the_registry_defaults)
{
    const std::map<std::string, setting_row> rows = setting_rows(section_lines(read_guide(), "Every setting"));
    // The default closes the values cell: "0 or 1 (1)", "100 to 999999999 (1000)", "(**0**)".
    const std::regex default_in_cell(R"(\((?:\*\*)?(-?[0-9]+)(?:\*\*)?\)$)");
    int checked = 0;
    for (setting* s = settings_registry(); s != nullptr; s = s->next()) {
        auto* number = dynamic_cast<setting_int*>(s);
        auto row = rows.find(s->key());
        if (number == nullptr || row == rows.end())
            continue;
        std::smatch m;
        if (!std::regex_search(row->second.values, m, default_in_cell)) {
            ADD_FAILURE() << s->key() << ": no default in \"" << row->second.values << "\"";
            continue;
        }
        EXPECT_EQ(std::stoi(m[1].str()), number->default_value()) << s->key();
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

// The guide's table of an extra output's settings names file 2's, each once, with its default.
TEST(user_guide, the_table_of_more_files_lists_an_outputs_settings_with_their_defaults)
{
    const std::map<std::string, setting_row> rows = setting_rows(section_lines(read_guide(), "More files"));
    const std::regex default_in_cell(R"(\((-?[0-9]+)\)$)");
    extra_output& second = extra_outputs.at(0);
    ASSERT_EQ(second.number(), 2);
    std::size_t keys = 0;
    for (setting* s = second.settings(); s != nullptr; s = s->next(), ++keys) {
        auto row = rows.find(s->key());
        if (row == rows.end()) {
            ADD_FAILURE() << "no row for " << s->key() << " under \"More files\"";
            continue;
        }
        EXPECT_EQ(row->second.rows, 1) << s->key();
        std::smatch m;
        if (auto* number = dynamic_cast<setting_int*>(s)) {
            ASSERT_TRUE(std::regex_search(row->second.values, m, default_in_cell)) << row->second.values;
            EXPECT_EQ(std::stoi(m[1].str()), number->default_value()) << s->key();
        }
    }
    EXPECT_EQ(rows.size(), keys);
}

// The guide names the page's controls and list entries in double quotes, as the page shows them:
// each must be a text of the page's resource script or of its code (tab names, list entries), so
// a label changed on the page without the guide fails here.
TEST(user_guide, controls_and_list_entries_are_named_as_the_page_names_them)
{
    std::set<std::string> page_texts;
    for (const char* source : {"scribbet/ui/scribbet.rc", "scribbet/ui/prefs_page_win32.cpp"}) {
        std::ifstream in(std::string(SCRIBBET_SOURCE_DIR) + "/" + source, std::ios::binary);
        ASSERT_TRUE(in) << source;
        for (const std::string& text :
             quoted_in(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>())))
            page_texts.insert(text);
    }
    std::set<std::string> number_keys;
    for (setting* s = settings_registry(); s != nullptr; s = s->next())
        if (dynamic_cast<setting_int*>(s) != nullptr)
            number_keys.insert(s->key());
    int named = 0;
    for (const auto& [key, row] : setting_rows(section_lines(read_guide(), "Every setting"))) {
        // A number setting's values cell names list entries ("0 \"Overwrite\""); a text setting's
        // describes its default in words.
        std::vector<std::string> texts = quoted_in(row.control);
        if (number_keys.count(key) != 0)
            for (const std::string& entry : quoted_in(row.values))
                texts.push_back(entry);
        for (const std::string& text : texts) {
            EXPECT_EQ(page_texts.count(text), 1u) << key << ": the page has no \"" << text << "\"";
            ++named;
        }
    }
    EXPECT_GT(named, 0);
}

// The documents that say how many settings there are say it as a number: it must be the
// registry's. (The change log is history and keeps the counts of its day.)
TEST(user_guide, documents_count_the_settings_the_registry_holds)
{
    int keys = 0;
    for (setting* s = settings_registry(); s != nullptr; s = s->next())
        ++keys;
    const std::regex count_of_settings(R"(\b([0-9]+) (stored )?settings\b)");
    for (const char* document : {"README.md", "docs/architecture.md", "docs/user-guide.md", "host/session/README.md"}) {
        std::ifstream in(std::string(SCRIBBET_SOURCE_DIR) + "/" + document, std::ios::binary);
        ASSERT_TRUE(in) << document;
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (auto m = std::sregex_iterator(text.begin(), text.end(), count_of_settings); m != std::sregex_iterator();
             ++m)
            EXPECT_EQ(std::stoi((*m)[1].str()), keys) << document << " says \"" << m->str() << "\"";
    }
}

} // namespace
} // namespace scribbet

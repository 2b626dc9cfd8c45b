// The extra fields are listed twice for users, in the help window and in the user guide's table,
// each in three groups: present always, only for the playing script, only for the stopped one.
// Both lists are held here to the fields a build really hands to the formatter, group by group.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include "engine/special_fields.h"
#include "engine_fixture.h"
#include "ui/help_window.h"

namespace engine_test {
namespace {

using names = std::set<std::string>;

struct field_groups {
    names always;
    names playing;
    names stopped;
};

void expect_same_groups(const field_groups& listed, const field_groups& built, const char* where)
{
    EXPECT_EQ(listed.always, built.always) << where << ": the fields present always";
    EXPECT_EQ(listed.playing, built.playing) << where << ": the fields of the playing script";
    EXPECT_EQ(listed.stopped, built.stopped) << where << ": the fields of the stopped script";
}

// "%_name%" at `at` in `text`: the name, or "" when there is none there.
std::string field_at(const std::string& text, std::size_t at)
{
    if (text.compare(at, 2, "%_") != 0)
        return "";
    std::size_t end = text.find('%', at + 2);
    return end == std::string::npos ? "" : text.substr(at + 2, end - at - 2);
}

class field_lists : public engine_fixture {
protected:
    names build(bool with_playback, bool with_stop_reason)
    {
        scribbet::special_fields_block.clear_fields();
        scribbet::build_special_fields(with_playback, with_stop_reason);
        names out;
        for (const auto& entry : parse_field_list(scribbet::special_fields_block.field_list()))
            out.insert(entry.first);
        scribbet::special_fields_block.clear_fields();
        return out;
    }

    // Every field a build can add: paused, with a track of known length, so none is left out.
    field_groups built()
    {
        host.player.now = &track;
        host.player.paused = true;
        track.details.seconds = 200;
        field_groups groups;
        groups.always = build(false, false);
        for (const std::string& name : build(true, false))
            if (groups.always.count(name) == 0)
                groups.playing.insert(name);
        for (const std::string& name : build(false, true))
            if (groups.always.count(name) == 0)
                groups.stopped.insert(name);
        return groups;
    }

    fake_track track{host, "A song"};
};

// The help text lists each group under its own heading, one " - %_name%" line per field; the
// host's own fields follow under a heading of their own and are not the component's.
TEST_F(field_lists, help_window_lists_every_built_field_in_its_group)
{
    field_groups listed;
    names* group = nullptr;
    std::istringstream in(scribbet::help_text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("Special fields available", 0) == 0)
            group = &listed.always;
        else if (line.rfind("Special fields (playback only)", 0) == 0)
            group = &listed.playing;
        else if (line.rfind("Special fields (stopped only)", 0) == 0)
            group = &listed.stopped;
        else if (line.rfind("Plus all generic special fields", 0) == 0)
            group = nullptr;
        else if (group != nullptr && line.rfind(" - ", 0) == 0 && !field_at(line, 3).empty())
            group->insert(field_at(line, 3));
    }
    expect_same_groups(listed, built(), "help window");
}

#ifdef SCRIBBET_USER_GUIDE
// The guide's table under "The extra fields": a row per field, its last column saying when the
// field is there ("always", "playing script...", "stopped script...").
TEST_F(field_lists, user_guide_table_lists_every_built_field_in_its_group)
{
    std::ifstream file(SCRIBBET_USER_GUIDE, std::ios::binary);
    ASSERT_TRUE(file) << SCRIBBET_USER_GUIDE;
    std::istringstream in(std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>()));
    field_groups listed;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("## ", 0) == 0)
            inside = line == "## The extra fields";
        if (!inside || line.rfind("| `%_", 0) != 0)
            continue;
        std::string name = field_at(line, 3);
        std::string when = line.substr(line.rfind(" | ") + 3);
        if (when.rfind("always", 0) == 0)
            listed.always.insert(name);
        else if (when.rfind("playing script", 0) == 0)
            listed.playing.insert(name);
        else if (when.rfind("stopped script", 0) == 0)
            listed.stopped.insert(name);
        else
            ADD_FAILURE() << name << ": the guide does not say when it is present: " << when;
    }
    expect_same_groups(listed, built(), "user guide");
}
#endif

} // namespace
} // namespace engine_test

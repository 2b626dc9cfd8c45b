// Where the host looks for components, where it keeps settings, and its "did you mean" for a
// mistyped name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/host_paths.h"
#include "core/nearest_word.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

void touch(const fs::path& file)
{
    std::ofstream(file) << "x";
}

TEST(host_paths, components_are_the_libraries_of_the_folder_in_name_order)
{
    test_support::scratch_folder scratch{"host-components"};
    const std::string suffix = tessaphon_host::component_suffix();
    touch(scratch.path() / ("b" + suffix));
    touch(scratch.path() / ("A" + suffix));
    touch(scratch.path() / "readme.txt");
    touch(scratch.path() / ("c" + suffix + ".bak"));
    fs::create_directory(scratch.path() / ("folder" + suffix)); // a folder is no library

    std::vector<std::string> found = tessaphon_host::components_in(scratch.file(""));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(fs::u8path(found[0]).filename(), fs::u8path("A" + suffix));
    EXPECT_EQ(fs::u8path(found[1]).filename(), fs::u8path("b" + suffix));
    EXPECT_TRUE(tessaphon_host::components_in(scratch.file("missing")).empty());
}

// Sets an environment variable for one scope and puts the old value back.
class scoped_variable {
public:
    scoped_variable(const char* name, std::optional<std::string> value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        put(value);
    }
    ~scoped_variable() { put(old_); }

private:
    void put(const std::optional<std::string>& value)
    {
#ifdef _WIN32
        _putenv_s(name_, value ? value->c_str() : "");
#else
        if (value)
            setenv(name_, value->c_str(), 1);
        else
            unsetenv(name_);
#endif
    }
    const char* name_;
    std::optional<std::string> old_;
};

TEST(host_paths, default_profile_is_where_the_system_keeps_a_users_settings)
{
#ifdef _WIN32
    {
        scoped_variable roaming("APPDATA", "C:\\Users\\ana\\AppData\\Roaming");
        EXPECT_EQ(tessaphon_host::default_profile_folder(), "C:\\Users\\ana\\AppData\\Roaming\\tessaphon");
    }
#else
    struct profile_case {
        std::optional<std::string> xdg;
        std::optional<std::string> home;
        std::string expected;
    };
    const profile_case cases[] = {
        {"/home/ana/cfg", "/home/ana", "/home/ana/cfg/tessaphon"},
        {std::nullopt, "/home/ana", "/home/ana/.config/tessaphon"},
        {"", "/home/ana", "/home/ana/.config/tessaphon"},
        // A relative XDG_CONFIG_HOME is to be ignored.
        {"cfg", "/home/ana", "/home/ana/.config/tessaphon"},
        {std::nullopt, std::nullopt, ""},
    };
    for (const profile_case& c : cases) {
        scoped_variable xdg("XDG_CONFIG_HOME", c.xdg);
        scoped_variable home("HOME", c.home);
        std::string why;
        EXPECT_EQ(tessaphon_host::default_profile_folder(&why), c.expected) << c.xdg.value_or("(unset)");
        EXPECT_EQ(why.empty(), !c.expected.empty()) << why;
    }
#endif
}

TEST(host_paths, a_missing_profile_folder_is_made_only_where_its_parent_is)
{
    test_support::scratch_folder scratch{"host-profile"};
    bool made = true;
    std::string error;
    EXPECT_TRUE(tessaphon_host::prepare_profile_folder(scratch.file(""), false, &made, error));
    EXPECT_FALSE(made);

    EXPECT_TRUE(tessaphon_host::prepare_profile_folder(scratch.file("new"), false, &made, error)) << error;
    EXPECT_TRUE(made);
    EXPECT_TRUE(fs::is_directory(scratch.path() / "new"));

    // A mistyped parent is refused with the path named, and nothing is made.
    std::string deep = test_support::utf8(scratch.path() / "typo" / "profile");
    EXPECT_FALSE(tessaphon_host::prepare_profile_folder(deep, false, &made, error));
    EXPECT_NE(error.find(deep), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(scratch.path() / "typo"));
    // The default place may need its parents made.
    EXPECT_TRUE(tessaphon_host::prepare_profile_folder(deep, true, &made, error)) << error;
    EXPECT_TRUE(made);

    touch(scratch.path() / "file");
    EXPECT_FALSE(tessaphon_host::prepare_profile_folder(scratch.file("file"), true, &made, error));
    EXPECT_NE(error.find("not a folder"), std::string::npos) << error;
}

TEST(nearest_word, suggests_only_a_near_name)
{
    const std::vector<std::string_view> words = {"session", "show-file", "play", "pause", "plugin_on", "profile"};
    struct word_case {
        const char* typed;
        const char* meant;
    };
    const word_case cases[] = {
        {"sesion", "session"},      {"paly", "play"},      {"PLAY", "play"}, {"plugin_of", "plugin_on"},
        {"shwo-file", "show-file"}, {"bogus", ""},         {"pl", ""},       {"x", ""},
        {"sessionsss", ""},         {"pofile", "profile"},
    };
    for (const word_case& c : cases)
        EXPECT_EQ(tessaphon_host::nearest_word(c.typed, words), c.meant) << c.typed;
}

} // namespace

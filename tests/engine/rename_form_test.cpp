// The rename form of the one-step replace: the POSIX form is tried for a path until the file system
// says it does not take it there, and then not again for that path until file_name changes; every
// new path tries it again once. The stand-in refuses the form as a file system without it would.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/output_file.h"
#include "engine_fixture.h"
#include "settings/component_settings.h"
#include "virtual_system/test_interface.h"

using namespace engine_test;
namespace st = scribbet::settings;

namespace {

class rename_form : public engine_fixture {
protected:
    void SetUp() override
    {
        engine_fixture::SetUp();
        st::replace_in_one_step.set_value(1);
    }
    void TearDown() override
    {
        posix_refuse_posix_renames(0);
        engine_fixture::TearDown();
    }
    // Tries of the POSIX form that one write makes; the file holds the text after it.
    std::uint64_t tries_of_one_write(const char* text)
    {
        scribbet::output_text.set(text, scribbet::no_limit);
        const std::uint64_t before = posix_posix_rename_calls();
        scribbet::write_output_file(0);
        EXPECT_EQ(file_bytes(output_now_), to_bytes(text)); // ANSI, the default: no mark
        return posix_posix_rename_calls() - before;
    }
    void point_at(const std::filesystem::path& path)
    {
        use_output(path);
        output_now_ = path;
    }
    std::filesystem::path output_now_;
};

TEST_F(rename_form, a_refusal_is_kept_for_its_path_alone)
{
    const std::filesystem::path first = folder() / "first.txt", second = folder() / "second.txt";
    point_at(first);
    EXPECT_EQ(tries_of_one_write("one"), 1u) << "a path the form works for";
    EXPECT_EQ(tries_of_one_write("two"), 1u) << "and keeps working for";
    posix_refuse_posix_renames(1);
    EXPECT_EQ(tries_of_one_write("three"), 1u) << "refused, then renamed the other way";
    EXPECT_EQ(tries_of_one_write("four"), 0u) << "not asked again for this path";
    EXPECT_EQ(tries_of_one_write("five"), 0u);
    point_at(second);
    EXPECT_EQ(tries_of_one_write("six"), 1u) << "a new path tries it again";
    EXPECT_EQ(tries_of_one_write("seven"), 1u) << "and keeps it where it works";
    point_at(first);
    EXPECT_EQ(tries_of_one_write("eight"), 1u) << "the first path is new again once file_name changed";
}

// A replace held by a reader is no refusal of the form: it is tried again.
TEST_F(rename_form, a_held_replace_keeps_the_form)
{
    point_at(output());
    EXPECT_EQ(tries_of_one_write("one"), 1u);
    posix_refuse_replaces(1, 1);
    EXPECT_EQ(tries_of_one_write("two"), 2u) << "held once, then tried again at once";
    EXPECT_EQ(tries_of_one_write("three"), 1u);
}

} // namespace

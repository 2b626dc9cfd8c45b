#include "text/text_buffer.h"

#include <gtest/gtest.h>

namespace scribbet {
namespace {

TEST(text_buffer, reserve_gives_slack_then_shrinks_past_band)
{
    text_buffer text;
    text.set("abc", no_limit);
    EXPECT_EQ(text.storage().capacity, 20u);
    std::string sixty(60, 'x');
    text.set(sixty.c_str(), no_limit);
    EXPECT_EQ(text.storage().capacity, 77u);
    text.set("", no_limit);
    EXPECT_EQ(text.storage().capacity, 1u);
    EXPECT_STREQ(text.get_text(), "");
}

} // namespace
} // namespace scribbet

// The user guide promises a row for every setting: a key added to the component without its row
// in the guide's tables fails here.
#include "settings/setting.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace scribbet {
namespace {

TEST(user_guide, has_a_table_row_for_every_setting)
{
    std::ifstream in(SCRIBBET_USER_GUIDE, std::ios::binary);
    ASSERT_TRUE(in) << SCRIBBET_USER_GUIDE;
    std::string guide((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int keys = 0;
    for (setting* s = settings_registry(); s != nullptr; s = s->next(), ++keys)
        EXPECT_NE(guide.find("| `" + std::string(s->key()) + "` |"), std::string::npos) << "no row for " << s->key();
    EXPECT_GT(keys, 0);
}

} // namespace
} // namespace scribbet

// The user guide quotes every console message the component sends, under "Messages on the
// console": each quoted message must be one the component sends, and each message it can send
// must be quoted. The guide writes the file's name as PATH.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include "engine/output_texts.h"
#include "engine/report_error.h"
#include "engine_fixture.h"

namespace engine_test {
namespace {

using user_guide_messages = engine_fixture;

TEST_F(user_guide_messages, table_quotes_every_message_the_component_sends)
{
    // The numbers raised anywhere; 2, 3 and 5 are in the table of texts but never sent.
    for (scribbet::error_code code : {scribbet::error_code::open_failed, scribbet::error_code::encoding_differs,
                                      scribbet::error_code::format_failed})
        scribbet::report_error(code, "PATH");
    for (scribbet::note_code code : {scribbet::note_code::held_written_in_place, scribbet::note_code::left_behind})
        scribbet::report_note(code, "PATH");
    std::set<std::string> sent;
    for (const console_line& line : host.console.lines)
        sent.insert(line.message);
    ASSERT_EQ(sent.size(), 5u);

    std::ifstream file(SCRIBBET_USER_GUIDE, std::ios::binary);
    ASSERT_TRUE(file) << SCRIBBET_USER_GUIDE;
    std::istringstream in(std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>()));
    std::set<std::string> quoted;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("## ", 0) == 0)
            inside = line == "## Messages on the console";
        if (inside && line.rfind("| \"", 0) == 0)
            quoted.insert(line.substr(3, line.find("\" |") - 3));
    }
    EXPECT_EQ(quoted, sent);
}

} // namespace
} // namespace engine_test

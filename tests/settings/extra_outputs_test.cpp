/*
 * Loads blocks of setting records, saves them again and compares the bytes, then exercises the
 * list of extra outputs and its presets. Loading and saving work on global state: the main
 * settings, extra_outputs and the records kept for unknown keys. Tests therefore reset that state
 * before they begin and when they finish, through the fixture or by hand. Expected blocks are put
 * together from the test helpers' default records, so they do not depend on what save_settings
 * just wrote.
 */
#include "settings/component_settings.h"
#include "settings/extra_outputs.h"
#include "settings/setting.h"
#include "settings/settings_blob.h"

#include "default_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace scribbet {
namespace {

using test_support::encode_block;
using test_support::extra_output_defaults;
using test_support::number_setting;
using test_support::setting_record;
using test_support::text_setting;

// Gathers what save_settings writes, so a test can compare the bytes and the number of calls.
class collecting_writer final : public tessaphon::settings_writer {
public:
    std::uint32_t write(const void* bytes, std::uint32_t count) override
    {
        // The count is passed on because the bytes are binary: lengths and numbers contain zeros
        // that would end a C string.
        block.append(static_cast<const char*>(bytes), count);
        ++writes;
        return count;
    }
    std::string block;
    int writes = 0;
};

// A new writer for each call, so two saves in a row can be compared without the first one's bytes
// in the second.
std::string saved_block()
{
    collecting_writer writer;
    save_settings(writer);
    return writer.block;
}

// load_settings gets a copy that is freed when this returns, so values checked afterwards cannot
// still rely on the block. The copy has one zero byte more than the block, which the size passed
// on leaves out.
void load(const std::string& block)
{
    auto copy = std::make_unique<char[]>(block.size() + 1);
    std::memcpy(copy.get(), block.data(), block.size());
    load_settings(copy.get(), static_cast<std::int32_t>(block.size()));
}

// Puts the low byte first whatever the byte order of the machine: 300 is 0x12C and becomes 2C 01
// 00 00.
std::string le32(std::uint32_t v)
{
    const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
    // The length must be given, or the string would end at the first zero byte and 300 would come
    // out two bytes long.
    return std::string(b, 4);
}

// A record is key length, key, data length, data, with nothing between. "cover_size" with a number
// takes 4 + 10 + 4 + 4 = 22 bytes. Nothing is checked here, so tests can also build records with
// unknown keys or data of the wrong size.
std::string raw_record(const std::string& key, const std::string& data)
{
    return le32(static_cast<std::uint32_t>(key.size())) + key + le32(static_cast<std::uint32_t>(data.size())) + data;
}

const std::string main_block = encode_block(test_support::default_settings());

// Output `number`'s records with some values changed from the defaults.
std::vector<setting_record> changed_output(int number, const std::string& file)
{
    // Starts from the defaults and changes values by key, so the records keep the order in which
    // they are saved and the encoded result can be compared byte for byte.
    std::vector<setting_record> records = extra_output_defaults(number);
    const std::string p = "output" + std::to_string(number) + "_";
    for (setting_record& r : records) {
        if (r.key == p + "file_name")
            r.text = file;
        else if (r.key == p + "file_format")
            r.number = 2;
        else if (r.key == p + "append_text")
            r.number = 1;
        else if (r.key == p + "format_string_new")
            r.text = "%album% \xC3\xA9";
        else if (r.key == p + "on")
            r.number = 0;
    }
    return records;
}

// TearDown resets as well, because the settings are global and would otherwise reach the next
// test. It also runs when an ASSERT has ended the test early.
class extra_outputs_blob : public testing::Test {
protected:
    void SetUp() override { reset_settings(); }
    void TearDown() override { reset_settings(); }
};

TEST_F(extra_outputs_blob, round_trip_of_blocks)
{
    const std::string out2 = encode_block(changed_output(2, "artist.txt"));
    const std::string out3 = encode_block(changed_output(3, "title.txt"));
    const std::string out3_default = encode_block(extra_output_defaults(3));
    const std::string out2_default = encode_block(extra_output_defaults(2));
    const std::string newer = raw_record("cover_size", le32(300));
    const std::string newer_text = raw_record("cover_path", "c:\\cover.png");
    const std::string newer_later = raw_record("cover_size", le32(600));
    // The length 9 is spelled out so that the key goes on past its zero: six letters, the zero and
    // two more.
    const std::string zero_in_key = raw_record(std::string("future\0xy", 9), "z");
    // Keys shaped like an output's that are not one: kept as a newer build's.
    const std::string not_outputs = raw_record("output1_file_name", "a") + raw_record("output10_on", le32(1)) +
                                    raw_record("output2_colour", "red") + raw_record("output2file_name", "b");
    // Cuts the last record off the block: 4 + 19 + 4 + 4 = 31 bytes. Only the record's size
    // matters, not its value, but it has to be the last one of the main settings; a setting added
    // after it would make this cut the wrong bytes.
    const std::string older_block =
        main_block.substr(0, main_block.size() - raw_record("replace_in_one_step", le32(0)).size());
    struct row {
        const char* what;
        std::string loaded;
        std::string saved;
        std::int32_t outputs;
    };
    // A save puts the main settings first, then the extra outputs by number, then the kept
    // records, whatever the order in the loaded block. Output numbers have no gaps, so loading
    // output 3 alone gives a count of 2. A key length of zero counts as damage and ends the load,
    // while what came before it stays.
    const row rows[] = {
        {"a block of today without extra outputs", main_block, main_block, 0},
        {"a block older than the one-step replace", older_block, main_block, 0},
        {"one extra output", main_block + out2, main_block + out2, 1},
        {"two extra outputs", main_block + out2 + out3, main_block + out2 + out3, 2},
        {"output 3 alone brings output 2 at its defaults", main_block + out3, main_block + out2_default + out3, 2},
        {"outputs stored in another order", out3 + main_block + out2, main_block + out2 + out3, 2},
        {"a newer build's records follow the known ones", newer + main_block + newer_text,
         main_block + newer + newer_text, 0},
        {"and follow the extra outputs", main_block + newer + out2, main_block + out2 + newer, 1},
        {"a later record of a kept key takes its place", newer + newer_text + newer_later + main_block,
         main_block + newer_later + newer_text, 0},
        {"a kept key is kept whole, past its zero", main_block + zero_in_key, main_block + zero_in_key, 0},
        {"keys that name no extra output", main_block + not_outputs, main_block + not_outputs, 0},
        {"an output record after a damaged one is not applied", main_block + le32(0) + out2, main_block, 0},
        {"output 3 at its defaults is still saved", main_block + out3_default, main_block + out2_default + out3_default,
         2},
    };
    for (const row& r : rows) {
        // SetUp ran once for the whole test, so each row has to clear the outputs and kept records
        // of the row before.
        reset_settings();
        load(r.loaded);
        EXPECT_EQ(extra_outputs.count(), r.outputs) << r.what;
        EXPECT_EQ(saved_block(), r.saved) << r.what;
        // Saved twice gives the same: nothing is used up by a save.
        EXPECT_EQ(saved_block(), r.saved) << r.what;
    }
}

// A newer build adds a few settings; thousands of unknown keys are damage, kept only up to a bound
// so that a load stays quick and small. A later record of a kept key still takes its place.
TEST_F(extra_outputs_blob, kept_records_are_bounded)
{
    std::string many, kept;
    for (int i = 0; i < 300; ++i) {
        std::string r = raw_record("newer_" + std::to_string(i), le32(static_cast<std::uint32_t>(i)));
        many += r;
        // The first 128 unknown keys are kept, newer_0 to newer_127. Number 5 is expected with its
        // later value but in its old place.
        if (i < 128)
            kept += i == 5 ? raw_record("newer_5", "again") : r;
    }
    // The second newer_5 arrives when the bound has long been reached; replacing a kept record
    // takes no new place.
    load(main_block + many + raw_record("newer_5", "again"));
    EXPECT_EQ(saved_block(), main_block + kept);

    // Frees the 128 places, otherwise "small" would be turned away by the bound on the number of
    // records.
    reset_settings();
    // The first record carries 1048576 bytes of data. It is skipped without ending the load, so
    // the small one behind it is still kept.
    load(raw_record("big", std::string(1u << 20, 'x')) + raw_record("small", "y"));
    EXPECT_EQ(saved_block(), main_block + raw_record("small", "y")) << "a record past the byte bound is passed over";
}

TEST_F(extra_outputs_blob, values_load_into_their_output)
{
    // The block holds no records but those of output 3, so the main settings and output 2 have to
    // stay at their defaults.
    load(encode_block(changed_output(3, "title.txt")));
    ASSERT_EQ(extra_outputs.count(), 2);
    // An index in the list is the output's number less 2, so output 3 is at index 1.
    extra_output& third = extra_outputs.at(1);
    EXPECT_EQ(third.number(), 3);
    EXPECT_STREQ(third.file_name.get(), "title.txt");
    EXPECT_EQ(third.file_format.get(), 2);
    EXPECT_EQ(third.append_text.get(), 1);
    EXPECT_EQ(third.on.get(), 0);
    EXPECT_STREQ(third.format_string_new.get(), "%album% \xC3\xA9");
    EXPECT_STREQ(extra_outputs.at(0).file_name.get(), "");
    // The main file's settings are not touched by an output's records.
    EXPECT_STREQ(settings::file_name.get(), "c:\\nowplaying.txt");
    EXPECT_EQ(settings::file_format.get(), 0);
}

// Bad values get what the main file's get: a number of the wrong size leaves the value, a number
// out of range is kept as stored for the writer and the page to handle, a text ends at its zero.
TEST_F(extra_outputs_blob, bad_values_as_the_main_files)
{
    // The 3-byte number and the empty one have the wrong size and are passed over, and the records
    // after them are still read. The later file_format of 9 is then applied, and
    // replace_in_one_step stays at its default of 1.
    load(raw_record("output2_file_format", std::string("\x02\0\0", 3)) + raw_record("output2_append_text", le32(7)) +
         raw_record("output2_file_name", std::string("a.txt\0b", 7)) + raw_record("output2_replace_in_one_step", "") +
         raw_record("output2_file_format", le32(9)) + raw_record("output2_app_sep", ""));
    ASSERT_EQ(extra_outputs.count(), 1);
    extra_output& out = extra_outputs.at(0);
    EXPECT_EQ(out.file_format.get(), 9);
    EXPECT_EQ(out.append_text.get(), 7);
    EXPECT_STREQ(out.file_name.get(), "a.txt");
    EXPECT_EQ(out.replace_in_one_step.get(), 1);
    EXPECT_STREQ(out.app_sep.get(), "");
}

TEST_F(extra_outputs_blob, reset_forgets_outputs_and_kept_records)
{
    load(main_block + encode_block(changed_output(2, "a.txt")) + raw_record("cover_size", le32(1)));
    reset_settings();
    EXPECT_EQ(extra_outputs.count(), 0);
    EXPECT_EQ(saved_block(), main_block);
    // Index 0 can be read although the count is 0: the places exist beforehand, and one not in use
    // holds the defaults.
    EXPECT_STREQ(extra_outputs.at(0).file_name.get(), "");
}

// The writer gets each record in its pieces, as it does the registry's.
TEST_F(extra_outputs_blob, kept_and_output_records_go_over_in_pieces)
{
    // One kept record with data and one without, since the number of writes differs between them.
    load(raw_record("cover_size", le32(1)) + raw_record("cover_note", ""));
    extra_outputs.add("c:\\np.txt");
    collecting_writer writer;
    save_settings(writer);
    // Three writes for a record, a fourth when it has data.
    auto writes_for = [](const std::vector<setting_record>& records) {
        // A number has four bytes of data even when it is 0, so it takes four writes; an empty
        // text takes three. The two kept records make 4 + 3 = 7.
        int n = 0;
        for (const setting_record& r : records)
            n += 3 + (!r.is_text || !r.text.empty());
        return n;
    };
    std::vector<setting_record> added = extra_output_defaults(2);
    // Index 1 has to be the file_name record in the order of the defaults. The name is what add()
    // makes of "c:\\np.txt" for output 2.
    added[1].text = "c:\\np-2.txt";
    const std::vector<setting_record> kept = {number_setting("cover_size", 1), text_setting("cover_note", "")};
    EXPECT_EQ(writer.writes, writes_for(test_support::default_settings()) + writes_for(added) + writes_for(kept));
    EXPECT_EQ(writer.block, main_block + encode_block(added) + encode_block(kept));
}

TEST(extra_output_list, add_duplicate_and_remove)
{
    reset_settings();
    // add() returns the new index and puts the output's number before the extension: index 0 is
    // output 2, hence "-2". A path without an extension gets ".txt", and an empty one becomes
    // "nowplaying" with its number.
    EXPECT_EQ(extra_outputs.add("c:\\stream\\nowplaying.txt"), 0);
    EXPECT_STREQ(extra_outputs.at(0).file_name.get(), "c:\\stream\\nowplaying-2.txt");
    EXPECT_EQ(extra_outputs.add("c:/np"), 1);
    EXPECT_STREQ(extra_outputs.at(1).file_name.get(), "c:/np-3.txt");
    EXPECT_EQ(extra_outputs.add(""), 2);
    EXPECT_STREQ(extra_outputs.at(2).file_name.get(), "nowplaying-4.txt");

    extra_outputs.at(0).file_format.set_value(2);
    extra_outputs.at(0).last_file_written.set_value("c:\\stream\\nowplaying-2.txt");
    // The copy goes in right behind its source, and its index is returned. It keeps the file name
    // as it is, with no new number, but not the record of the last file written.
    EXPECT_EQ(extra_outputs.duplicate(0), 1);
    ASSERT_EQ(extra_outputs.count(), 4);
    EXPECT_STREQ(extra_outputs.at(1).file_name.get(), "c:\\stream\\nowplaying-2.txt");
    EXPECT_EQ(extra_outputs.at(1).file_format.get(), 2);
    EXPECT_STREQ(extra_outputs.at(1).last_file_written.get(), "") << "the copy has written nothing yet";
    EXPECT_STREQ(extra_outputs.at(2).file_name.get(), "c:/np-3.txt") << "the others move down one";
    EXPECT_STREQ(extra_outputs.at(3).file_name.get(), "nowplaying-4.txt");

    extra_outputs.at(2).last_file_written.set_value("c:/np-3.txt");
    // Removing the copy at index 1 moves the outputs behind it up one place, with their whole
    // state and not just their file names.
    extra_outputs.remove(1);
    ASSERT_EQ(extra_outputs.count(), 3);
    EXPECT_STREQ(extra_outputs.at(1).file_name.get(), "c:/np-3.txt");
    EXPECT_STREQ(extra_outputs.at(1).last_file_written.get(), "c:/np-3.txt") << "its record moves with it";
    EXPECT_EQ(extra_outputs.at(3).file_format.get(), 3) << "the freed place is back at its defaults";
    // An index outside the list, past the end or negative, is ignored and the count stays at 3.
    extra_outputs.remove(7);
    extra_outputs.remove(-1);
    EXPECT_EQ(extra_outputs.count(), 3);

    // add() raises the count by one, so this ends with a full list, whose last index 7 is output
    // 9.
    while (extra_outputs.count() < max_extra_outputs)
        extra_outputs.add("x.txt");
    // In a full list both add() and duplicate() answer -1 in place of an index, so a caller must
    // check before using the result.
    EXPECT_EQ(extra_outputs.add("x.txt"), -1);
    EXPECT_EQ(extra_outputs.duplicate(0), -1);
    EXPECT_STREQ(extra_outputs.at(7).file_name.get(), "x-9.txt");
    reset_settings();
}

TEST(extra_output_list, presets)
{
    reset_settings();
    extra_outputs.add("np.txt");
    extra_output& out = extra_outputs.at(0);
    struct row {
        output_preset preset;
        std::int32_t file_format, append, replace;
        const char* playing;
        const char* separator;
    };
    // The numbers are the encoding, append and one-step replace that the preset must set. A null
    // text means the format string is not compared for that row.
    const row rows[] = {
        {output_preset::overlay_field, 3, 0, 1, "[%title%]", "\r\n"},
        {output_preset::widget, 2, 0, 1, nullptr, "\r\n"},
        {output_preset::played_log, 1, 1, 0, "%artist% - %title%", "\r\n"},
    };
    for (const row& r : rows) {
        // These values are set anew for each row. The separator "|" must be overwritten by the
        // played log's preset, while the file name and the 0 in `on` have to survive: a preset
        // does not redirect an output or switch it on.
        out.app_sep.set_value("|");
        out.file_name.set_value("kept.txt");
        out.on.set_value(0);
        apply_preset(out, r.preset);
        EXPECT_EQ(out.file_format.get(), r.file_format);
        EXPECT_EQ(out.append_text.get(), r.append);
        EXPECT_EQ(out.replace_in_one_step.get(), r.replace);
        if (r.playing != nullptr) {
            EXPECT_STREQ(out.format_string_new.get(), r.playing);
        }
        if (r.preset == output_preset::played_log) {
            EXPECT_STREQ(out.app_sep.get(), r.separator);
        }
        EXPECT_STREQ(out.file_name.get(), "kept.txt");
        EXPECT_EQ(out.on.get(), 0);
    }
    reset_settings();
}

} // namespace
} // namespace scribbet

// The writer, read back byte for byte: marks, encodings, the append sniffing, separators, and what
// is recorded when a write succeeds or fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <optional>

#include "engine/output_file.h"
#include "engine/output_stream.h"
#include "engine/update_cycle.h"
#include "engine_fixture.h"
#include "file_contents.h"
#include "settings/component_settings.h"
#include "utf8api/utf8api_options.h"

#ifdef _WIN32
#include <windows.h>

#include "child_process.h"
#else
#include "virtual_system/test_interface.h"
#endif

using namespace engine_test;
namespace fs = std::filesystem;
namespace st = scribbet::settings;

namespace {

class output_file : public engine_fixture {
protected:
    void SetUp() override
    {
        engine_fixture::SetUp();
        scribbet::output_text.set("N\xC3\xA9", scribbet::no_limit);
    }
};

struct append_case {
    const char* name;
    std::optional<bytes> before; // none: the file does not exist
    std::int32_t file_format;
    bytes after;
    bool encoding_error;
    const char* separator = "\r\n";
};

const append_case append_cases[] = {
    {"missing file, UTF-8: mark and text, no separator", std::nullopt, 1, cat({mark_utf8, text_utf8}), false},
    {"missing file, ANSI: text only, never a mark", std::nullopt, 0, text_ansi, false},
    {"missing file, UTF-16LE", std::nullopt, 2, cat({mark_utf16, text_utf16}), false},
    {"empty file counts as missing", bytes{}, 2, cat({mark_utf16, text_utf16}), false},
    {"only a UTF-16 mark: continued in UTF-16 without separator", mark_utf16, 0, cat({mark_utf16, text_utf16}), true},
    {"only a UTF-8 mark: text follows it directly", mark_utf8, 1, cat({mark_utf8, text_utf8}), false},
    {"UTF-8 file with content while ANSI is set", cat({mark_utf8, {0x41}}), 0,
     cat({mark_utf8, {0x41}, crlf, text_utf8}), true},
    {"one byte counts as ANSI", bytes{0x41}, 1, cat({{0x41}, crlf, text_ansi}), true},
    {"two bytes without a mark", bytes{0x41, 0x42}, 0, cat({{0x41, 0x42}, crlf, text_ansi}), false},
    {"four bytes without a mark", bytes{0x41, 0x42, 0x43, 0x44}, 0, cat({{0x41, 0x42, 0x43, 0x44}, crlf, text_ansi}),
     false},
    {"big-endian mark counts as ANSI", bytes{0xFE, 0xFF}, 2, cat({{0xFE, 0xFF}, crlf, text_ansi}), true},
    {"FF FE 00 00 is UTF-16LE", bytes{0xFF, 0xFE, 0x00, 0x00}, 0,
     cat({{0xFF, 0xFE, 0x00, 0x00}, crlf_utf16, text_utf16}), true},
    {"UTF-16 with content gets 0D 00 0A 00", cat({mark_utf16, {0x41, 0x00}}), 2,
     cat({mark_utf16, {0x41, 0x00}, crlf_utf16, text_utf16}), false},
    {"three bytes after FF FE get a separator", bytes{0xFF, 0xFE, 0x41}, 2,
     cat({{0xFF, 0xFE, 0x41}, crlf_utf16, text_utf16}), false},
    {"a partial UTF-8 mark is ANSI", bytes{0xEF, 0xBB, 0x41}, 0, cat({{0xEF, 0xBB, 0x41}, crlf, text_ansi}), false},
    {"separator converted to UTF-16", cat({mark_utf16, {0x41, 0x00}}), 2,
     cat({mark_utf16, {0x41, 0x00}, {0x7C, 0x00, 0x14, 0x20}, text_utf16}), false, "|\xE2\x80\x94"},
    {"separator converted to ANSI (em dash is 97)", bytes{0x41}, 0, cat({{0x41, 0x7C, 0x97}, text_ansi}), false,
     "|\xE2\x80\x94"},
    {"empty separator", bytes{0x41}, 0, cat({{0x41}, text_ansi}), false, ""},
    {"unknown format, missing file: nothing written", std::nullopt, 5, bytes{}, false},
    {"unknown format, empty file: nothing written", bytes{}, 4, bytes{}, false},
    // UTF-8 without a mark: never a mark of its own, any UTF-8 file continued without error 4.
    {"missing file, UTF-8 without a mark: the text alone", std::nullopt, 3, text_utf8, false},
    {"empty file, UTF-8 without a mark", bytes{}, 3, text_utf8, false},
    {"no mark, UTF-8 without a mark: continued as UTF-8", bytes{0x41}, 3, cat({{0x41}, crlf, text_utf8}), false},
    {"only a UTF-8 mark, UTF-8 without a mark: text follows it directly", mark_utf8, 3, cat({mark_utf8, text_utf8}),
     false},
    {"UTF-8 file with content, UTF-8 without a mark", cat({mark_utf8, {0x41}}), 3,
     cat({mark_utf8, {0x41}, crlf, text_utf8}), false},
    {"UTF-16 file, UTF-8 without a mark: its own encoding", cat({mark_utf16, {0x41, 0x00}}), 3,
     cat({mark_utf16, {0x41, 0x00}, crlf_utf16, text_utf16}), true},
    {"separator in UTF-8, UTF-8 without a mark", bytes{0x41}, 3, cat({{0x41, 0x7C, 0xE2, 0x80, 0x94}, text_utf8}),
     false, "|\xE2\x80\x94"},
    {"unknown format, file with content: its own encoding", cat({mark_utf8, {0x41}}), -1,
     cat({mark_utf8, {0x41}, crlf, text_utf8}), true},
};

TEST_F(output_file, append_continues_the_file_in_its_own_encoding)
{
    for (const append_case& c : append_cases) {
        SCOPED_TRACE(c.name);
        fs::remove(output());
        if (c.before)
            write_file(output(), *c.before);
        host.console.lines.clear();
        scribbet::last_written_text.set("", scribbet::no_limit);
        st::last_file_written.set_value("");
        st::file_format.set_value(c.file_format);
        st::app_sep.set_value(c.separator);

        scribbet::write_output_file(1);

        EXPECT_EQ(hex(file_bytes(output())), hex(c.after));
        EXPECT_EQ(error_codes(), c.encoding_error ? std::vector<std::int32_t>{4} : std::vector<std::int32_t>{});
        EXPECT_STREQ(scribbet::last_written_text.get_text(), "N\xC3\xA9");
        EXPECT_EQ(st::last_file_written.get(), utf8_path(output()));
    }
}

TEST_F(output_file, append_twice_puts_the_separator_between_entries)
{
    st::file_format.set_value(2);
    scribbet::write_output_file(1);
    // Stored settings may hold any append value: every one but 0 appends.
    scribbet::write_output_file(-7);
    EXPECT_EQ(hex(file_bytes(output())), hex(cat({mark_utf16, text_utf16, crlf_utf16, text_utf16})));
    EXPECT_TRUE(host.console.lines.empty());
}

struct overwrite_case {
    std::int32_t file_format;
    const char* text;
    bytes after;
};

TEST_F(output_file, overwrite_replaces_the_file_with_mark_and_text)
{
    const overwrite_case cases[] = {
        {0, "N\xC3\xA9", text_ansi},
        {1, "N\xC3\xA9", cat({mark_utf8, text_utf8})},
        {2, "N\xC3\xA9", cat({mark_utf16, text_utf16})},
        {0, "", bytes{}},
        {1, "", mark_utf8},
        {2, "", mark_utf16},
        {3, "N\xC3\xA9", text_utf8},
        {3, "", bytes{}},
        {4, "N\xC3\xA9", bytes{}},
        {-2, "N\xC3\xA9", bytes{}},
        // A character outside the code page, with no near form in it either, becomes the system's
        // default character; the euro sign is 80.
        {0, "\xE2\x82\xAC \xE4\xB8\xAD", bytes{0x80, 0x20, 0x3F}},
        // Beyond the basic plane: a surrogate pair, low byte first.
        {2, "\xF0\x9F\x8E\xB5", cat({mark_utf16, {0x3C, 0xD8, 0xB5, 0xDF}})},
    };
    for (const overwrite_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.file_format) + " " + c.text);
        write_file(output(), to_bytes("older and longer content"));
        st::file_format.set_value(c.file_format);
        scribbet::output_text.set(c.text, scribbet::no_limit);

        scribbet::write_output_file(0);

        EXPECT_EQ(hex(file_bytes(output())), hex(c.after));
        EXPECT_STREQ(scribbet::last_written_text.get_text(), c.text);
        EXPECT_TRUE(host.console.lines.empty());
    }
}

TEST_F(output_file, empty_file_name_fails_with_an_empty_path_in_the_message)
{
    st::file_name.set_value("");
    for (std::int32_t mode : {0, 1})
        scribbet::write_output_file(mode);
    ASSERT_EQ(errors(1).size(), 2u);
    for (const auto& line : errors(1))
        EXPECT_NE(line.message.find("could not open file  for writing!"), std::string::npos) << line.message;
}

TEST_F(output_file, non_ascii_path_opens_through_utf16)
{
    fs::path path = folder() / fs::u8path("\xCE\x9C\xCE\xBF\xCF\x85\xCF\x83\xCE\xB9\xCE\xBA\xCE\xAE") /
                    fs::u8path("\xF0\x9F\x8E\xB5 now.txt");
    fs::create_directories(path.parent_path());
    use_output(path);
    st::file_format.set_value(1);

    scribbet::write_output_file(0);
    scribbet::write_output_file(1);

    EXPECT_EQ(hex(file_bytes(path)), hex(cat({mark_utf8, text_utf8, crlf, text_utf8})));
    EXPECT_EQ(st::last_file_written.get(), utf8_path(path));
    EXPECT_TRUE(host.console.lines.empty());
}

TEST_F(output_file, ansi_file_names_when_the_window_library_is_not_unicode)
{
    utf8api_set_unicode(0);
    fs::path path = folder() / fs::u8path("caf\xC3\xA9.txt");
    use_output(path);

    scribbet::write_output_file(0);

    EXPECT_EQ(hex(file_bytes(path)), hex(text_ansi));
    EXPECT_TRUE(host.console.lines.empty());
}

// Error 1 naming the path as stored, nothing written anywhere in the folder, nothing recorded.
class refused_name : public output_file {
protected:
    void expect_refused(const std::string& path)
    {
        for (std::int32_t unicode : {1, 0}) {
            for (std::int32_t mode : {0, 1}) {
                SCOPED_TRACE(std::string(unicode ? "UTF-16 name, " : "ANSI name, ") + (mode ? "append" : "overwrite"));
                utf8api_set_unicode(unicode);
                host.console.lines.clear();
                st::file_name.set_value(path.c_str());
                scribbet::last_written_text.set("earlier", scribbet::no_limit);
                st::last_file_written.set_value("earlier.txt");
                std::vector<std::string> before = names_in(folder());

                scribbet::write_output_file(mode);

                EXPECT_EQ(error_codes(), std::vector<std::int32_t>{1});
                ASSERT_FALSE(host.console.lines.empty());
                EXPECT_NE(host.console.lines[0].message.find("file " + path + " for writing"), std::string::npos)
                    << "the path reported";
                EXPECT_STREQ(scribbet::last_written_text.get_text(), "earlier");
                EXPECT_STREQ(st::last_file_written.get(), "earlier.txt");
                EXPECT_EQ(names_in(folder()), before);
            }
        }
    }
    std::string in_folder(const std::string& name) const
    {
        return utf8_path(folder()) + (fs::path::preferred_separator == '\\' ? "\\" : "/") + name;
    }
};

// A conversion stops at the first sequence it cannot decode, so each of these names, cut there,
// would be "victim": the file beside it must keep its contents.
TEST_F(refused_name, name_that_does_not_convert_whole_opens_nothing)
{
    write_file(folder() / "victim", to_bytes("kept"));
    const char* const tails[] = {
        "\xFF.txt",                 // a byte no sequence starts with
        "\xC3",                     // a sequence cut by the end of the text
        "\xC3(.txt",                // a lead byte without its continuation
        "\xC0\xAF.txt",             // an overlong slash
        "\xF8\x88\x80\x80\x80.txt", // beyond what UTF-16 can carry
    };
    for (const char* tail : tails) {
        SCOPED_TRACE(hex(to_bytes(tail)));
        expect_refused(in_folder(std::string("victim") + tail));
        EXPECT_EQ(hex(file_bytes(folder() / "victim")), hex(to_bytes("kept")));
    }
}

TEST_F(refused_name, name_the_ansi_code_page_cannot_hold_is_not_opened_through_it)
{
    // U+4E2D and U+2215 (a division slash, whose near form in the code page is a slash) have no
    // place in Windows-1252; through UTF-16 the same names are fine. Those two would fail to open
    // anyway ("?" and a missing folder); U+0100, whose near form is "A", would open "A.txt": only
    // the refusal keeps that file from being written.
    for (const char* name : {"\xE4\xB8\xAD.txt",
                             "a\xE2\x88\x95"
                             "b.txt",
                             "\xC4\x80.txt"}) {
        SCOPED_TRACE(name);
        std::string path = in_folder(name);
        st::file_name.set_value(path.c_str());
        utf8api_set_unicode(0);
        host.console.lines.clear();
        scribbet::write_output_file(0);
        EXPECT_EQ(error_codes(), std::vector<std::int32_t>{1});
        EXPECT_EQ(names_in(folder()), std::vector<std::string>{});

        utf8api_set_unicode(1);
        host.console.lines.clear();
        scribbet::write_output_file(0);
        EXPECT_TRUE(host.console.lines.empty());
        EXPECT_EQ(hex(file_bytes(fs::u8path(path))), hex(text_ansi));
        fs::remove(fs::u8path(path));
    }
}

TEST_F(refused_name, device_names_are_refused_before_opening)
{
    const char* const devices[] = {
        "CON",  "prn",      "Aux",      "NUL",  "nul.txt",  "NUL.tar.gz", "nul .txt", "NUL:",
        "COM1", "com5.log", "COM9.txt", "LPT1", "lpt3.TXT", "LPT9",       "aux ",
    };
    for (const char* device : devices) {
        SCOPED_TRACE(device);
        expect_refused(in_folder(device));
    }
    // With a drive but no folder, and after a forward slash.
    expect_refused("C:NUL");
    expect_refused(utf8_path(folder()) + "/CON.txt");
}

TEST_F(refused_name, names_that_only_look_like_devices_are_written)
{
    for (const char* name : {"COM10.txt", "CONSOLE.txt", "NULL", "xnul.txt", "lpt.txt", "con_log.txt", "auxiliary"}) {
        SCOPED_TRACE(name);
        std::string path = in_folder(name);
        st::file_name.set_value(path.c_str());
        host.console.lines.clear();
        scribbet::write_output_file(0);
        EXPECT_TRUE(host.console.lines.empty());
        EXPECT_EQ(hex(file_bytes(fs::u8path(path))), hex(text_ansi));
    }
}

#ifdef _WIN32
// Behind the literal prefix the system parses nothing: a reserved name there is a plain file,
// written as any other, through either form of the name.
TEST_F(refused_name, a_reserved_name_behind_the_literal_prefix_is_an_ordinary_file)
{
    const std::string path = "\\\\?\\" + in_folder("NUL");
    for (std::int32_t unicode : {1, 0}) {
        SCOPED_TRACE(unicode ? "UTF-16 name" : "ANSI name");
        utf8api_set_unicode(unicode);
        host.console.lines.clear();
        st::file_name.set_value(path.c_str());
        scribbet::write_output_file(0);
        EXPECT_TRUE(host.console.lines.empty());
        EXPECT_EQ(names_in(folder()), std::vector<std::string>{"NUL"});
        EXPECT_EQ(hex(file_bytes(fs::path(L"\\\\?\\" + folder().wstring() + L"\\NUL"))), hex(text_ansi));
        fs::remove(fs::path(L"\\\\?\\" + folder().wstring() + L"\\NUL"));
    }
}
#endif

TEST_F(output_file, clearing_leaves_only_the_mark_and_an_empty_record)
{
    st::file_format.set_value(2);
    scribbet::write_output_file(0);
    scribbet::output_text.set("", scribbet::no_limit);
    scribbet::write_output_file(0);
    EXPECT_EQ(hex(file_bytes(output())), hex(mark_utf16));
    EXPECT_EQ(scribbet::last_written_text.length(), 0u);
}

// The device takes the open and every buffered write, then refuses the bytes when they reach it.
// Under Wine it is reached through the drive that maps the unix root.
#ifdef _WIN32
const char full_device[] = "Z:\\dev\\full";
#else
const char full_device[] = "/dev/full";
#endif

TEST_F(output_file, failed_write_is_retried_when_writing_only_on_change)
{
    st::plugin_on.set_value(1);
    st::use_titleformat.set_value(0);
    st::stopped_string.set_value("Stopped.");
    st::file_name.set_value(full_device);
    scribbet::refresh_output(1);
    use_output(output());
    scribbet::refresh_output(1);
    EXPECT_EQ(hex(file_bytes(output())), hex(to_bytes("Stopped.")));
}

// A file with content and without a mark (the device reads as zeros) that refuses the entry
// appended to it: the failure is reported, and no encoding difference for a write that failed.
TEST_F(output_file, failed_append_to_a_file_of_another_encoding_reports_only_the_failure)
{
#ifdef _WIN32
    st::file_name.set_value(full_device);
#else
    // The stand-in refuses the device at its open; a file of ANSI text on a full disk is opened,
    // read for its encoding, and then refuses the entry.
    write_file(output(), to_bytes("older"));
    struct lifted {
        ~lifted() { posix_limit_file_writes(~std::uint64_t{0}); }
    } lifted_after;
    posix_limit_file_writes(0);
#endif
    for (std::int32_t format : {1, 2}) {
        SCOPED_TRACE(format);
        st::file_format.set_value(format);
        scribbet::last_written_text.set("earlier", scribbet::no_limit);
        host.console.lines.clear();
        scribbet::write_output_file(1);
        EXPECT_EQ(error_codes(), std::vector<std::int32_t>{1});
        EXPECT_STREQ(scribbet::last_written_text.get_text(), "earlier");
    }
}

#ifndef _WIN32
// Faults the posix stand-in injects, lifted when this goes.
struct injected_faults {
    ~injected_faults()
    {
        posix_fail_heap_from(0);
        posix_limit_file_writes(~std::uint64_t{0});
    }
};

// The mark goes out with the text in one write: an overwrite makes as many calls in the encodings
// with a mark as in ANSI, which has none.
TEST_F(output_file, mark_and_text_go_out_in_one_write)
{
    scribbet::output_text.set("N\xC3\xA9", scribbet::no_limit);
    std::vector<std::uint64_t> calls;
    for (std::int32_t format : {0, 1, 2}) {
        st::file_format.set_value(format);
        std::uint64_t before = posix_file_calls();
        scribbet::write_output_file(0);
        calls.push_back(posix_file_calls() - before);
        EXPECT_EQ(hex(file_bytes(output())), hex(cat({mark_of[format], text_of[format]}))) << format;
    }
    EXPECT_EQ(calls[1], calls[0]);
    EXPECT_EQ(calls[2], calls[0]);
}

// The room the encodings are made in is kept from write to write: a steady update asks the heap
// for no more at 1 MB than at 100 bytes, and for nothing the size of its text.
TEST_F(output_file, steady_writes_ask_the_heap_for_nothing_the_size_of_their_text)
{
    for (std::int32_t format : {0, 1, 2}) {
        SCOPED_TRACE(format);
        st::file_format.set_value(format);
        std::vector<std::uint64_t> requests, bytes_asked;
        for (std::size_t size : {100u, 10000u, 1u << 20}) {
            std::string text;
            while (text.size() < size)
                text += "Caf\xC3\xA9 \xE2\x80\x93 Blue in Green ";
            scribbet::output_text.set(text.c_str(), scribbet::no_limit);
            scribbet::write_output_file(0); // the first write at this size may grow the room
            std::uint64_t requests_before = posix_heap_requests();
            std::uint64_t bytes_before = posix_heap_bytes();
            scribbet::write_output_file(0);
            requests.push_back(posix_heap_requests() - requests_before);
            bytes_asked.push_back(posix_heap_bytes() - bytes_before);
            EXPECT_EQ(scribbet::last_written_text.length(), text.size());
        }
        EXPECT_EQ(requests[1], requests[0]);
        EXPECT_EQ(requests[2], requests[0]);
        EXPECT_EQ(bytes_asked[2], bytes_asked[0]);
    }
}

// The UTF-16 copy of the text, and the ANSI conversion's own buffer for a text too long for the
// stack: when either finds no memory the write has failed like any other, and the file keeps its
// old contents whole (an overwrite converts before it empties the file).
TEST_F(output_file, conversion_that_finds_no_memory_is_a_failed_write)
{
    const std::string long_text(100000, 'a');
    for (std::int32_t format : {0, 2}) {
        for (int variant : {0, 1, 2}) {
            const std::int32_t mode = variant == 1 ? 1 : 0;
            SCOPED_TRACE(std::to_string(format) + (mode ? " append" : " overwrite") +
                         (variant == 2 ? " replacing in one step" : ""));
            st::replace_in_one_step.set_value(variant == 2 ? 1 : 0);
            write_file(output(), format == 2 ? cat({mark_utf16, {0x41, 0x00}}) : bytes{0x41});
            bytes before = file_bytes(output());
            st::file_format.set_value(format);
            scribbet::output_text.set(long_text.c_str(), scribbet::no_limit);
            scribbet::last_written_text.set("earlier", scribbet::no_limit);
            st::last_file_written.set_value("earlier.txt");
            host.console.lines.clear();
            // As at quit: the room kept from the write before goes back, so this one must ask.
            scribbet::release_encoding_store();
            {
                injected_faults lifted_after;
                // The ANSI form takes a byte a character and the UTF-16 copy two, both with a
                // terminator: more than the text, which was stored before.
                posix_fail_heap_from(100001);
                scribbet::write_output_file(mode);
            }
            EXPECT_EQ(error_codes(), std::vector<std::int32_t>{1});
            EXPECT_STREQ(scribbet::last_written_text.get_text(), "earlier");
            EXPECT_STREQ(st::last_file_written.get(), "earlier.txt");
            EXPECT_EQ(hex(file_bytes(output())), hex(before));
            EXPECT_EQ(names_in(folder()), std::vector<std::string>{"out.txt"});

            host.console.lines.clear();
            scribbet::write_output_file(mode);
            EXPECT_TRUE(host.console.lines.empty());
            EXPECT_EQ(scribbet::last_written_text.length(), long_text.size());
        }
    }
}

// The disk fills up part-way through an entry: the fragment goes, so the retry leaves the entry
// once and whole.
TEST_F(output_file, append_that_fails_part_way_leaves_the_file_as_it_was)
{
    struct partial_case {
        const char* name;
        std::optional<bytes> before;
        std::int32_t file_format;
        bytes after_retry;
    };
    const partial_case cases[] = {
        {"ANSI", bytes{0x41}, 0, cat({{0x41}, crlf, text_ansi})},
        {"UTF-8", cat({mark_utf8, {0x41}}), 1, cat({mark_utf8, {0x41}, crlf, text_utf8})},
        {"UTF-16", cat({mark_utf16, {0x41, 0x00}}), 2, cat({mark_utf16, {0x41, 0x00}, crlf_utf16, text_utf16})},
        {"new UTF-16 file", std::nullopt, 2, cat({mark_utf16, text_utf16})},
    };
    for (const partial_case& c : cases) {
        // Nothing at all, inside the mark or separator, inside the text.
        for (std::uint64_t room : {0, 1, 3}) {
            SCOPED_TRACE(std::string(c.name) + ", room " + std::to_string(room));
            fs::remove(output());
            if (c.before)
                write_file(output(), *c.before);
            st::file_format.set_value(c.file_format);
            host.console.lines.clear();
            // As at quit: the room kept from the write before goes back, so this one must ask.
            scribbet::release_encoding_store();
            {
                injected_faults lifted_after;
                posix_limit_file_writes(room);
                scribbet::write_output_file(1);
            }
            EXPECT_EQ(error_codes(), std::vector<std::int32_t>{1});
            EXPECT_EQ(hex(file_bytes(output())), hex(c.before.value_or(bytes{})));

            host.console.lines.clear();
            scribbet::write_output_file(1);
            EXPECT_TRUE(host.console.lines.empty());
            EXPECT_EQ(hex(file_bytes(output())), hex(c.after_retry));
        }
    }
}
#endif

#ifdef _WIN32
using test_support::file_held_elsewhere;

// The file exists for readers that may hold it open at any time: a writer that shut out others'
// reading or writing would be shut out by them.
TEST_F(output_file, write_lands_while_others_hold_the_file_open_sharing_reads_and_writes)
{
    for (const wchar_t* how : {L"no-delete-share", L"co-writer"}) {
        for (std::int32_t mode : {0, 1}) {
            for (std::int32_t unicode : {1, 0}) {
                SCOPED_TRACE(std::to_string(mode) + " " + std::to_string(unicode) + " " +
                             std::string(how, how + std::wcslen(how)));
                utf8api_set_unicode(unicode);
                write_file(output(), bytes{0x41});
                scribbet::last_written_text.set("earlier", scribbet::no_limit);
                host.console.lines.clear();
                {
                    file_held_elsewhere holder(output(), how);
                    ASSERT_TRUE(holder.held());
                    scribbet::write_output_file(mode);
                }
                EXPECT_TRUE(host.console.lines.empty()) << host.console.lines.front().message;
                EXPECT_EQ(hex(file_bytes(output())), hex(mode ? cat({{0x41}, crlf, text_ansi}) : text_ansi));
                EXPECT_STREQ(scribbet::last_written_text.get_text(), "N\xC3\xA9");
            }
        }
    }
}

TEST_F(output_file, file_that_cannot_be_read_but_can_be_appended_counts_as_new)
{
    write_file(output(), bytes{0x41});
    st::file_format.set_value(1);
    {
        file_held_elsewhere holder(output(), L"write-share");
        ASSERT_TRUE(holder.held());
        scribbet::write_output_file(1);
    }
    // The configured mark goes at the end again, without a separator.
    EXPECT_EQ(hex(file_bytes(output())), hex(cat({{0x41}, mark_utf8, text_utf8})));
    EXPECT_TRUE(host.console.lines.empty());
}

#endif

} // namespace

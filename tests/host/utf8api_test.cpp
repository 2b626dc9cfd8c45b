// The host's UTF-8 window library: texts cross it as UTF-8 and reach the controls as UTF-16, and
// the two calls that would block a test run can be answered by the host's stand-ins.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"
#include "utf8api/utf8api_options.h"

namespace {

// Records which of its slots were used, so a test can see that the library filled it only
// through the table.
class recording_text final : public tessaphon::text_buffer {
public:
    explicit recording_text(std::string initial = {}) : value(std::move(initial)) {}
    const char* get_text() override
    {
        calls.push_back("get_text");
        return value.c_str();
    }
    void append(const char* t, std::uint32_t limit) override
    {
        calls.push_back("append");
        value += limit == tessaphon::no_limit ? std::string(t) : std::string(t, limit);
    }
    void set(const char* t, std::uint32_t limit) override
    {
        calls.push_back("set");
        value = limit == tessaphon::no_limit ? std::string(t) : std::string(t, limit);
    }
    void truncate(std::uint32_t length) override
    {
        calls.push_back("truncate");
        if (length < value.size())
            value.resize(length);
    }
    std::uint32_t length() override
    {
        calls.push_back("length");
        return static_cast<std::uint32_t>(value.size());
    }
    std::string value;
    std::vector<std::string> calls;
};

TEST(utf8api, is_unicode_answers_what_the_host_chose)
{
    EXPECT_EQ(IsUnicode(), 1);
    utf8api_set_unicode(0);
    EXPECT_EQ(IsUnicode(), 0);
    utf8api_set_unicode(1);
    EXPECT_EQ(IsUnicode(), 1);
}

#ifdef _WIN32

constexpr UINT test_dialog = 300;
constexpr int single_line = 100, multi_line = 101, list = 102;

int init_seen = 0;

INT_PTR CALLBACK test_proc(HWND, UINT message, WPARAM, LPARAM param)
{
    if (message == WM_INITDIALOG) {
        init_seen = static_cast<int>(param);
        return TRUE;
    }
    return FALSE;
}

class utf8api_dialog : public testing::Test {
protected:
    void SetUp() override
    {
        init_seen = 0;
        dialog_ = uCreateDialog(GetModuleHandleW(nullptr), test_dialog, nullptr, test_proc, 7);
        ASSERT_NE(dialog_, nullptr);
    }
    void TearDown() override { DestroyWindow(dialog_); }

    std::wstring wide_text(int id)
    {
        wchar_t buffer[512] = {};
        GetDlgItemTextW(dialog_, id, buffer, 512);
        return buffer;
    }

    HWND dialog_ = nullptr;
};

TEST_F(utf8api_dialog, dialog_is_initialised_before_create_returns)
{
    EXPECT_EQ(init_seen, 7);
}

// "Café Olé ✓" and a character outside the basic plane, each way across the boundary.
TEST_F(utf8api_dialog, texts_cross_as_utf8_and_arrive_as_utf16)
{
    const char utf8[] = "Caf\xC3\xA9 Ol\xC3\xA9 \xE2\x9C\x93 \xF0\x9F\x8E\xB5";
    const wchar_t wide[] = L"Caf\u00E9 Ol\u00E9 \u2713 \U0001F3B5";
    ASSERT_TRUE(uSetDlgItemText(dialog_, single_line, utf8));
    EXPECT_EQ(wide_text(single_line), wide);

    recording_text by_id("old");
    EXPECT_TRUE(uGetDlgItemText(dialog_, single_line, &by_id));
    EXPECT_EQ(by_id.value, utf8);
    EXPECT_EQ(by_id.calls, (std::vector<std::string>{"set"}));

    recording_text by_window;
    EXPECT_TRUE(uGetWindowText(GetDlgItem(dialog_, single_line), &by_window));
    EXPECT_EQ(by_window.value, utf8);

    // Line breaks survive in a multi-line box; an empty text reads back empty.
    uSetDlgItemText(dialog_, multi_line, "one\r\ntwo");
    recording_text lines;
    uGetDlgItemText(dialog_, multi_line, &lines);
    EXPECT_EQ(lines.value, "one\r\ntwo");
    uSetDlgItemText(dialog_, single_line, "");
    recording_text empty("old");
    uGetDlgItemText(dialog_, single_line, &empty);
    EXPECT_EQ(empty.value, "");

    recording_text untouched("keep");
    EXPECT_FALSE(uGetDlgItemText(dialog_, 999, &untouched)) << "no such control";
    EXPECT_EQ(untouched.value, "keep");
}

TEST_F(utf8api_dialog, messages_reach_controls_unchanged)
{
    HWND combo = GetDlgItem(dialog_, list);
    EXPECT_EQ(uSendMessageText(combo, CB_ADDSTRING, 0,
                               "\xC3\x9C"
                               "ber"),
              0);
    EXPECT_EQ(uSendMessageText(combo, CB_ADDSTRING, 0, "Plain"), 1);
    EXPECT_EQ(uSendMessage(combo, CB_GETCOUNT, 0, 0), 2);
    wchar_t item[32] = {};
    SendMessageW(combo, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(item));
    EXPECT_STREQ(item, L"\u00DCber");
    EXPECT_EQ(uSendMessageText(combo, CB_SETCURSEL, 1, nullptr), 1);
    EXPECT_EQ(uSendDlgItemMessage(dialog_, list, CB_GETCURSEL, 0, 0), 1);
    uSendDlgItemMessage(dialog_, single_line, EM_LIMITTEXT, 4, 0);
    EXPECT_EQ(SendDlgItemMessageW(dialog_, single_line, EM_GETLIMITTEXT, 0, 0), 4);
}

TEST(utf8api_stand_ins, file_dialog_answers_or_cancels_without_a_window)
{
    const char* filter = "Text Files (*.txt)|*.txt|All Files (*.*)|*.*";
    int before = utf8api_file_dialog_calls();

    utf8api_stub_file_dialog(1, "D:\\out\\caf\xC3\xA9.txt");
    recording_text path("C:\\old.txt");
    EXPECT_TRUE(uGetOpenFileName(nullptr, filter, 0, "txt", "Choose output file", nullptr, &path, 1));
    EXPECT_EQ(path.value, "D:\\out\\caf\xC3\xA9.txt");
    EXPECT_STREQ(utf8api_last_file_dialog(0), filter);
    EXPECT_STREQ(utf8api_last_file_dialog(1), "txt");
    EXPECT_STREQ(utf8api_last_file_dialog(2), "Choose output file");
    EXPECT_STREQ(utf8api_last_file_dialog(3), "C:\\old.txt") << "the dialog proposes the buffer's path";
    EXPECT_STREQ(utf8api_last_file_dialog(4), "");

    utf8api_stub_file_dialog(2, nullptr);
    recording_text kept("C:\\keep.txt");
    EXPECT_FALSE(uGetOpenFileName(nullptr, filter, 0, "txt", "Choose output file", nullptr, &kept, 1));
    EXPECT_EQ(kept.value, "C:\\keep.txt");
    EXPECT_EQ(utf8api_file_dialog_calls(), before + 2);
    utf8api_stub_file_dialog(0, nullptr);
}

TEST(utf8api_stand_ins, shell_execute_records_the_file_instead_of_opening_it)
{
    utf8api_stub_shell(1);
    int before = utf8api_shell_calls();
    HINSTANCE result = uShellExecute(nullptr, nullptr, "C:\\caf\xC3\xA9.txt", nullptr, nullptr, SW_SHOWNORMAL);
    EXPECT_GT(reinterpret_cast<INT_PTR>(result), 32);
    EXPECT_EQ(utf8api_shell_calls(), before + 1);
    EXPECT_STREQ(utf8api_last_shell_file(), "C:\\caf\xC3\xA9.txt");
    utf8api_stub_shell(0);
}

#endif

} // namespace

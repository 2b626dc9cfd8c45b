// The two dialog templates as the built DLL carries them, read field by field: ids, classes,
// texts, styles, positions in dialog units and the order, which is also the tab order.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <cwctype>
#include <string>
#include <vector>

#include "ui/resource.h"
#include "ui_fixture.h"

namespace {

// A template in memory: words, double words, and names that are either an ordinal or a string.
struct reader {
    const std::uint8_t* at;

    std::uint16_t word()
    {
        std::uint16_t v;
        std::memcpy(&v, at, 2);
        at += 2;
        return v;
    }
    std::uint32_t dword()
    {
        std::uint32_t v;
        std::memcpy(&v, at, 4);
        at += 4;
        return v;
    }
    std::int16_t coordinate() { return static_cast<std::int16_t>(word()); }
    std::wstring string()
    {
        std::wstring s;
        while (std::uint16_t c = word())
            s += static_cast<wchar_t>(c);
        return s;
    }
    // Predefined classes may be stored by ordinal; answered by their names, in lower case.
    std::wstring class_name()
    {
        std::uint16_t first;
        std::memcpy(&first, at, 2);
        if (first == 0xFFFF) {
            at += 2;
            switch (word()) {
            case 0x80:
                return L"button";
            case 0x81:
                return L"edit";
            case 0x82:
                return L"static";
            case 0x85:
                return L"combobox";
            default:
                return L"?";
            }
        }
        std::wstring s = string();
        for (wchar_t& c : s)
            c = static_cast<wchar_t>(std::towlower(c));
        return s;
    }
    void skip_name()
    {
        std::uint16_t first = word();
        if (first == 0xFFFF)
            word();
        else if (first != 0)
            string();
    }
    void align(const std::uint8_t* base) { at = base + ((at - base + 3) & ~std::ptrdiff_t{3}); }
};

struct control {
    int id;
    std::wstring cls;
    std::string text;
    std::uint32_t style, ex_style;
    int x, y, w, h;
};

struct dialog {
    bool extended = false;
    std::uint32_t style = 0, ex_style = 0;
    int w = 0, h = 0;
    std::string caption;
    int point_size = 0;
    std::wstring face;
    std::vector<control> controls;
};

// The component's resources, loaded as data: nothing of it runs.
class dialog_templates : public testing::Test {
protected:
    void SetUp() override
    {
        wchar_t path[MAX_PATH] = {};
        DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
        std::wstring dll(path, n);
        dll = dll.substr(0, dll.find_last_of(L"\\/") + 1) + L"scribbet.dll";
        module_ = LoadLibraryExW(dll.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(module_, nullptr);
    }
    void TearDown() override
    {
        if (module_ != nullptr)
            FreeLibrary(module_);
    }

    dialog load(int id)
    {
        dialog d;
        HRSRC found = FindResourceW(module_, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(5)); // RT_DIALOG
        if (found == nullptr)
            return d;
        const auto* base = static_cast<const std::uint8_t*>(LockResource(LoadResource(module_, found)));
        reader r{base};
        std::uint16_t count = 0;
        d.extended = r.word() == 1 && r.word() == 0xFFFF;
        if (d.extended) {
            r.dword(); // help id
            d.ex_style = r.dword();
            d.style = r.dword();
        } else {
            r.at = base;
            d.style = r.dword();
            d.ex_style = r.dword();
        }
        count = r.word();
        r.coordinate();
        r.coordinate();
        d.w = r.coordinate();
        d.h = r.coordinate();
        r.skip_name(); // menu
        r.skip_name(); // class
        d.caption = ui_test::utf8(r.string());
        if (d.style & DS_SETFONT) {
            d.point_size = r.word();
            if (d.extended) {
                r.word(); // weight
                r.word(); // italic, character set
            }
            d.face = r.string();
        }
        for (std::uint16_t i = 0; i < count; ++i) {
            r.align(base);
            control c{};
            if (d.extended) {
                r.dword(); // help id
                c.ex_style = r.dword();
                c.style = r.dword();
            } else {
                c.style = r.dword();
                c.ex_style = r.dword();
            }
            c.x = r.coordinate();
            c.y = r.coordinate();
            c.w = r.coordinate();
            c.h = r.coordinate();
            c.id = d.extended ? static_cast<int>(r.dword()) : static_cast<std::int16_t>(r.word());
            c.cls = r.class_name();
            c.text = ui_test::utf8(r.string());
            r.at += r.word(); // creation data
            d.controls.push_back(c);
        }
        return d;
    }

private:
    HMODULE module_ = nullptr;
};

// Kinds of control on the page, each with its class and its whole style.
enum kind {
    check,          // wraps its label from the top
    check_one_line, // 1033, 1044, 1045, 1047
    push,
    group,
    clear_group, // "Formatting strings": transparent
    label,
    list,
    path_box,
    script_box,
    separator_box,
    timer_box,
    tabs,
};

struct kind_form {
    const wchar_t* cls;
    std::uint32_t style;
    std::uint32_t ex_style;
};

kind_form form_of(kind k)
{
    switch (k) {
    case check:
        return {L"button", BS_AUTOCHECKBOX | BS_MULTILINE | BS_TOP | WS_TABSTOP, 0};
    case check_one_line:
        return {L"button", BS_AUTOCHECKBOX | WS_TABSTOP, 0};
    case push:
        return {L"button", BS_PUSHBUTTON | WS_TABSTOP, 0};
    case group:
        return {L"button", BS_GROUPBOX, 0};
    case clear_group:
        return {L"button", BS_GROUPBOX, WS_EX_TRANSPARENT};
    case label:
        return {L"static", SS_LEFT | WS_GROUP, 0};
    case list:
        return {L"combobox", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0};
    case path_box:
        return {L"edit", ES_AUTOHSCROLL | ES_WANTRETURN | WS_BORDER | WS_TABSTOP, 0};
    case script_box:
        return {L"edit",
                ES_MULTILINE | ES_AUTOHSCROLL | ES_AUTOVSCROLL | ES_WANTRETURN | WS_BORDER | WS_HSCROLL | WS_VSCROLL,
                0};
    case separator_box:
        return {L"edit",
                ES_MULTILINE | ES_AUTOHSCROLL | ES_AUTOVSCROLL | ES_WANTRETURN | WS_BORDER | WS_VSCROLL | WS_TABSTOP,
                0};
    case timer_box:
        return {L"edit", ES_NUMBER | WS_BORDER | WS_TABSTOP, 0};
    case tabs:
        return {L"systabcontrol32", WS_TABSTOP, 0};
    }
    return {L"?", 0, 0};
}

struct page_row {
    int id;
    kind k;
    const char* text;
    int x, y, w, h;
};

const page_row page_rows[] = {
    {1017, check, "New track", 13, 30, 48, 10},
    {1006, path_box, "", 14, 158, 268, 13},
    {-1, group, "Events / write file on...", 7, 18, 142, 124},
    {1021, script_box, "", 14, 206, 249, 73},
    {-1, clear_group, "Formatting strings", 7, 180, 266, 105},
    {1022, push, "Write file now", 280, 184, 50, 14},
    {1025, check, "Stop (normal)", 77, 56, 59, 10},
    {1026, push, "Open file", 280, 205, 50, 14},
    {1029, list, "", 205, 101, 114, 12},
    {-1, label, "Encoding:", 163, 103, 33, 8},
    {-1, label, "Append separator:", 163, 78, 38, 18},
    {1031, separator_box, "", 205, 77, 114, 20},
    {1032, push, "Clear file", 280, 226, 50, 14},
    {1033, check_one_line, "Enabled - update file every", 162, 15, 99, 10},
    {1036, timer_box, "", 263, 14, 44, 12},
    {1037, tabs, "Tab1", 12, 192, 254, 90},
    {1027, check, "Pause", 77, 30, 35, 10},
    {1034, check, "Formatting strings edited", 13, 108, 96, 10},
    {1038, push, "Reset", 280, 268, 50, 14},
    {1018, check, "Startup", 13, 43, 40, 10},
    {1019, check, "Quit", 13, 56, 29, 10},
    {1040, push, "Help", 280, 247, 50, 14},
    {1020, check, "Metadata edit", 13, 95, 61, 10},
    {1042, push, "Browse", 285, 158, 34, 13},
    {-1, group, "Operational modes", 156, 47, 169, 95},
    {-1, group, "Timer (see help)", 156, 3, 169, 40},
    {1043, list, "", 205, 60, 114, 12},
    {-1, label, "Write mode:", 163, 62, 40, 8},
    {-1, group, "Output path", 7, 146, 318, 31},
    {1044, check_one_line, "Write only if contents will change", 162, 28, 121, 10},
    {-1, label, "ms", 309, 16, 10, 8},
    {1045, check_one_line, "Enable file writing (main on/off switch)", 8, 4, 138, 10},
    {1023, check, "Volume change", 13, 69, 61, 10},
    {1024, check, "Playback order change", 13, 82, 130, 10},
    {1046, check, "Use dummy titleformatting for stopped string", 162, 119, 157, 20},
    {1030, check, "Stop (new track)", 77, 69, 69, 10},
    {1039, check, "Unpause", 77, 43, 44, 10},
    {1041, check, "Stop after current state change", 13, 121, 130, 10},
    {1047, check_one_line, "Replace the file in one step (a held file waits up to 2 s)", 8, 286, 265, 10},
};

TEST_F(dialog_templates, preferences_page_is_a_hidden_child_with_every_control_of_its_table_in_order)
{
    const dialog d = load(IDD_PREFS_PAGE);
    EXPECT_TRUE(d.extended);
    EXPECT_EQ(d.style & (WS_CHILD | WS_POPUP), static_cast<std::uint32_t>(WS_CHILD));
    EXPECT_EQ(d.style & (WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME), 0u);
    EXPECT_EQ(d.caption, "");
    EXPECT_EQ(d.w, 332);
    EXPECT_EQ(d.h, 296);
    EXPECT_EQ(d.point_size, 8);
    EXPECT_EQ(d.face, L"Tahoma");

    ASSERT_EQ(d.controls.size(), std::size(page_rows));
    for (std::size_t i = 0; i < std::size(page_rows); ++i) {
        const page_row& row = page_rows[i];
        const control& c = d.controls[i];
        const kind_form form = form_of(row.k);
        const std::string where = "control " + std::to_string(i) + " (" + row.text + " " + std::to_string(row.id) + ")";
        EXPECT_EQ(c.id, row.id) << where;
        EXPECT_EQ(c.cls, form.cls) << where;
        EXPECT_EQ(c.text, row.text) << where;
        EXPECT_EQ(c.style, form.style | WS_CHILD | WS_VISIBLE) << where;
        EXPECT_EQ(c.ex_style, form.ex_style) << where;
        EXPECT_EQ((std::vector<int>{c.x, c.y, c.w, c.h}), (std::vector<int>{row.x, row.y, row.w, row.h})) << where;
    }
}

TEST_F(dialog_templates, help_window_is_a_sizable_captioned_popup_filled_by_one_read_only_box)
{
    const dialog d = load(IDD_HELP_WINDOW);
    EXPECT_FALSE(d.extended);
    const std::uint32_t frame = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
    EXPECT_EQ(d.style & frame, frame);
    EXPECT_FALSE(d.style & WS_CHILD);
    EXPECT_EQ(d.caption, "Scribbet help");
    EXPECT_EQ(d.w, 320);
    EXPECT_EQ(d.h, 196);
    EXPECT_EQ(d.point_size, 8);
    EXPECT_EQ(d.face, L"Tahoma");

    ASSERT_EQ(d.controls.size(), 1u);
    const control& box = d.controls[0];
    EXPECT_EQ(box.id, IDC_HELP_TEXT);
    EXPECT_EQ(box.cls, L"edit");
    EXPECT_EQ(box.style, static_cast<std::uint32_t>(WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY | WS_BORDER |
                                                    WS_VSCROLL | ES_AUTOVSCROLL | WS_TABSTOP));
    EXPECT_EQ((std::vector<int>{box.x, box.y, box.w, box.h}), (std::vector<int>{0, 0, 320, 196}));
}

} // namespace

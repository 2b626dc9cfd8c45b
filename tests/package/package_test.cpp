// The DLL from the zip, as Windows and the player meet it: its version resource read through the
// system's version functions, the version the component reports about itself, and one write.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/host_app.h"
#include "test_support.h"

namespace {

// check_package.cmake unpacks the zip here before this program runs.
std::filesystem::path packaged_dll()
{
    return test_support::program_folder() / "package-check" / "scribbet.dll";
}

class version_resource {
public:
    explicit version_resource(const std::filesystem::path& file)
    {
        DWORD ignored = 0;
        DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
        if (size == 0)
            return;
        data_.resize(size);
        if (!GetFileVersionInfoW(file.c_str(), 0, size, data_.data()))
            data_.clear();
    }
    bool found() const { return !data_.empty(); }

    const VS_FIXEDFILEINFO* fixed()
    {
        void* at = nullptr;
        UINT length = 0;
        if (!found() || !VerQueryValueW(data_.data(), L"\\", &at, &length) || length < sizeof(VS_FIXEDFILEINFO))
            return nullptr;
        return static_cast<const VS_FIXEDFILEINFO*>(at);
    }

    // A text of the first language the resource lists, or "<none>".
    std::wstring text(const wchar_t* name)
    {
        struct translation {
            WORD language, code_page;
        };
        void* at = nullptr;
        UINT length = 0;
        if (!found() || !VerQueryValueW(data_.data(), L"\\VarFileInfo\\Translation", &at, &length) ||
            length < sizeof(translation))
            return L"<none>";
        auto* t = static_cast<const translation*>(at);
        wchar_t path[128];
        swprintf(path, sizeof path / sizeof path[0], L"\\StringFileInfo\\%04x%04x\\%ls", t->language, t->code_page,
                 name);
        if (!VerQueryValueW(data_.data(), path, &at, &length) || length == 0)
            return L"<none>";
        return std::wstring(static_cast<const wchar_t*>(at));
    }

private:
    std::vector<unsigned char> data_;
};

TEST(package, version_resource_reads_through_the_system)
{
    ASSERT_TRUE(std::filesystem::exists(packaged_dll())) << test_support::utf8(packaged_dll());
    version_resource resource(packaged_dll());
    ASSERT_TRUE(resource.found()) << "no version resource";
    const VS_FIXEDFILEINFO* fixed = resource.fixed();
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileVersionMS, (1u << 16) | 3u) << "file version 1.3";
    EXPECT_EQ(fixed->dwFileVersionLS, 0u);
    EXPECT_EQ(fixed->dwProductVersionMS, (1u << 16) | 3u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0u);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
    EXPECT_EQ(resource.text(L"FileVersion"), L"1.3");
    EXPECT_EQ(resource.text(L"ProductVersion"), L"1.3");
    EXPECT_EQ(resource.text(L"ProductName"), L"Scribbet");
    EXPECT_EQ(resource.text(L"OriginalFilename"), L"scribbet.dll");
}

TEST(package, component_reports_the_version_of_its_resource)
{
    tessaphon_host::host_options options;
    options.echo_console = false;
    tessaphon_host::host_app app(options);
    std::string error;
    ASSERT_TRUE(app.load(test_support::utf8(packaged_dll()), &error)) << error;
    std::string reported = app.components().version();
    EXPECT_EQ(reported, "1.3 test ");

    version_resource resource(packaged_dll());
    std::wstring wide = resource.text(L"ProductVersion");
    std::string product(wide.begin(), wide.end()); // plain ASCII digits and dots
    EXPECT_EQ(reported.rfind(product + " ", 0), 0u) << "reported '" << reported << "', resource '" << product << "'";
}

// The stripped release build still does its job.
TEST(package, packaged_component_writes_its_file)
{
    test_support::scratch_folder folder("scribbet-package");
    std::string out = folder.file("np.txt");
    tessaphon_host::host_options options;
    options.echo_console = false;
    tessaphon_host::host_app app(options);
    std::string error;
    ASSERT_TRUE(app.load(test_support::utf8(packaged_dll()), &error)) << error;
    app.set_component_setting("file_name", out);
    app.set_component_setting("use_titleformat", 0);
    app.set_component_setting("stopped_string", "from the zip");
    app.start();
    ASSERT_TRUE(app.components().run_menu_command("Scribbet/Write text file now"));
    EXPECT_EQ(test_support::read_file(out), "from the zip");
    app.shutdown();
    app.unload();
}

// The zip to try Scribbet in, unpacked by check_try_package.cmake: the player in it starts from a
// folder of its own with a fresh profile, shows its window, closes when asked, and at its exit has
// kept Scribbet's settings (so the component in its components folder was loaded) and the playlist.
std::filesystem::path try_player()
{
    return test_support::program_folder() / "try-check" / TRY_FOLDER / "tessaphon.exe";
}

struct window_search {
    DWORD process;
    HWND found;
};

BOOL CALLBACK find_main_window(HWND window, LPARAM data)
{
    auto* s = reinterpret_cast<window_search*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (owner != s->process || !IsWindowVisible(window) || std::wstring(name) != L"tessaphon_main")
        return TRUE;
    s->found = window;
    return FALSE;
}

HWND main_window_of(DWORD process)
{
    window_search s{process, nullptr};
    EnumWindows(find_main_window, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

TEST(try_zip, the_player_starts_with_scribbet_and_keeps_its_first_start)
{
    ASSERT_TRUE(std::filesystem::exists(try_player())) << test_support::utf8(try_player());
    test_support::scratch_folder profile("scribbet-try-profile");
    // Started from another folder, as a shortcut or a double click may start it.
    test_support::scratch_folder elsewhere("scribbet-try-elsewhere");
    std::wstring command = L"\"" + try_player().wstring() + L"\" --profile \"" + profile.path().wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, elsewhere.path().c_str(),
                               &startup, &process))
        << GetLastError();
    HWND main = nullptr;
    for (int i = 0; i < 600 && main == nullptr; ++i) {
        main = main_window_of(process.dwProcessId);
        if (main == nullptr && WaitForSingleObject(process.hProcess, 100) == WAIT_OBJECT_0)
            break; // it ended without a window
    }
    EXPECT_NE(main, nullptr) << "the player shows no main window";
    if (main != nullptr)
        PostMessageW(main, WM_CLOSE, 0, 0);
    DWORD waited = WaitForSingleObject(process.hProcess, 30000);
    if (waited != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 99);
        WaitForSingleObject(process.hProcess, 10000);
    }
    EXPECT_EQ(waited, static_cast<DWORD>(WAIT_OBJECT_0)) << "the player did not end when its window closed";
    DWORD code = 99;
    GetExitCodeProcess(process.hProcess, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_TRUE(std::filesystem::exists(profile.path() / "scribbet.settings")) << "Scribbet was not loaded";
    EXPECT_NE(test_support::file_text(profile.path() / "tessaphon.playlist").find("Low Tide"), std::string::npos)
        << "the demo tracks are not kept";
}

} // namespace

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

} // namespace

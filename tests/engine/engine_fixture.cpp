#include "engine_fixture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "engine/host_setting_watch.h"
#include "engine/output_file.h"
#include "engine/special_fields.h"
#include "engine/update_cycle.h"
#include "frame/host_connection.h"
#include "frame/host_lookup.h"
#include "settings/component_settings.h"
#include "settings/settings_blob.h"
#include "utf8api/utf8api_options.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>

#include "virtual_system/test_interface.h"
#endif

extern "C" tessaphon::host_link* tessaphon_get_interface(tessaphon::host_callback* callback,
                                                         tessaphon::instance module);

namespace engine_test {

bytes to_bytes(const std::string& text)
{
    return bytes(text.begin(), text.end());
}

std::string hex(const bytes& data)
{
    std::string out;
    char two[4];
    for (std::uint8_t b : data) {
        std::snprintf(two, sizeof two, "%02X", b);
        if (!out.empty())
            out += ' ';
        out += two;
    }
    return out;
}

std::string utf8_path(const std::filesystem::path& path)
{
    auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::vector<std::string> names_in(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(utf8_path(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

void write_file(const std::filesystem::path& path, const bytes& data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

std::optional<std::uint64_t> file_identity(const std::filesystem::path& path)
{
#ifdef _WIN32
    HANDLE file = CreateFileW(path.wstring().c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    BOOL ok = GetFileInformationByHandle(file, &info);
    CloseHandle(file);
    if (!ok)
        return std::nullopt;
    return (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
#else
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(info.st_ino);
#endif
}

void pump_timers(std::uint32_t ms)
{
#ifdef _WIN32
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(1);
    }
#else
    posix_clock_advance(ms);
#endif
}

namespace {
std::filesystem::path fresh_folder()
{
    static std::atomic<int> counter{0};
#ifdef _WIN32
    unsigned long process = GetCurrentProcessId();
#else
    unsigned long process = static_cast<unsigned long>(getpid());
#endif
    // Wine hands out the same process ids run after run, so a folder of an earlier run may stand
    // here; one that cannot be cleared (a symbolic link Wine cannot delete) is passed over.
    for (;;) {
        auto name = "scribbet-engine-" + std::to_string(process) + "-" + std::to_string(counter++);
        auto folder = std::filesystem::temp_directory_path() / name;
        std::error_code failed;
        std::filesystem::remove_all(folder, failed);
        if (failed)
            continue;
        std::filesystem::create_directories(folder);
        return folder;
    }
}
} // namespace

void engine_fixture::SetUp()
{
    using namespace scribbet;
    stop_timer();
    tessaphon_get_interface(&host, nullptr);
    host_link_table.set_module_names("scribbet.dll", "scribbet_test");
    forget_host_services();
    flow_control_watch.forget_setting();
    stop_after_current_watch.forget_setting();
    reset_settings();
    utf8api_set_unicode(1);
    output_text.set("", no_limit);
    last_written_text.set("", no_limit);
    // Each test starts as a fresh process would: the notes said once per process may come again.
    forget_held_write_notes();
    special_fields_block.clear_fields();
    last_stop_reason = 4;
    folder_ = fresh_folder();
    use_output(output());
}

void engine_fixture::TearDown()
{
    using namespace scribbet;
    stop_timer();
    forget_host_services();
    flow_control_watch.forget_setting();
    stop_after_current_watch.forget_setting();
    tessaphon_get_interface(nullptr, nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void engine_fixture::use_output(const std::filesystem::path& path)
{
    scribbet::settings::file_name.set_value(utf8_path(path).c_str());
}

std::vector<console_line> engine_fixture::errors(std::int32_t code) const
{
    std::vector<console_line> out;
    std::string prefix = "error " + std::to_string(code) + " - ";
    for (const auto& line : host.console.lines)
        if (line.message.rfind(prefix, 0) == 0)
            out.push_back(line);
    return out;
}

std::vector<std::int32_t> engine_fixture::error_codes() const
{
    std::vector<std::int32_t> out;
    for (const auto& line : host.console.lines)
        out.push_back(std::atoi(line.message.c_str() + 6));
    return out;
}

} // namespace engine_test

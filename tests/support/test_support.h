#pragma once
// What the test areas share: where the built libraries are, scratch folders and whole-file reads.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace test_support {

// The folder of the running test program: every library is built beside it.
inline std::filesystem::path program_folder()
{
#ifdef _WIN32
    wchar_t buffer[MAX_PATH * 4];
    DWORD n = GetModuleFileNameW(nullptr, buffer, static_cast<DWORD>(sizeof buffer / sizeof buffer[0]));
    return std::filesystem::path(std::wstring(buffer, n)).parent_path();
#else
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return std::filesystem::path(std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0)).parent_path();
#endif
}

inline std::filesystem::path component_path()
{
#ifdef _WIN32
    return program_folder() / "scribbet.dll";
#else
    return program_folder() / "scribbet.so";
#endif
}

inline std::string utf8(const std::filesystem::path& p)
{
    auto s = p.u8string();
    return std::string(s.begin(), s.end());
}

// A fresh empty folder under the system's temporary folder, removed again by the destructor.
class scratch_folder {
public:
    explicit scratch_folder(const std::string& name)
    {
        static int serial = 0;
        path_ = std::filesystem::temp_directory_path() /
                (name + "-" + std::to_string(static_cast<long long>(clock_seed())) + "-" + std::to_string(++serial));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~scratch_folder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return utf8(path_ / name); }

private:
    static long long clock_seed()
    {
#ifdef _WIN32
        return static_cast<long long>(GetCurrentProcessId());
#else
        return static_cast<long long>(getpid());
#endif
    }
    std::filesystem::path path_;
};

// The whole file; empty when it cannot be opened.
inline std::string file_text(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::vector<std::uint8_t> file_bytes(const std::filesystem::path& path)
{
    std::string s = file_text(path);
    return std::vector<std::uint8_t>(s.begin(), s.end());
}

// The same for a path held as UTF-8 text.
inline std::string file_text(const std::string& utf8_path)
{
    return file_text(std::filesystem::u8path(utf8_path));
}
inline std::vector<std::uint8_t> file_bytes(const std::string& utf8_path)
{
    return file_bytes(std::filesystem::u8path(utf8_path));
}

// The whole file, or "<missing>" when it does not exist.
inline std::string read_file(const std::string& utf8_path)
{
    std::filesystem::path p = std::filesystem::u8path(utf8_path);
    std::ifstream in(p, std::ios::binary);
    if (!in)
        return "<missing>";
    return file_text(p);
}

inline std::vector<std::uint8_t> read_bytes(const std::string& utf8_path)
{
    std::string s = read_file(utf8_path);
    return std::vector<std::uint8_t>(s.begin(), s.end());
}

} // namespace test_support

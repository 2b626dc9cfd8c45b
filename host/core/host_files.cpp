#include "core/host_files.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include "core/win32_text.h"
#endif

namespace tessaphon_host {

std::FILE* open_file(const std::string& path, const char* mode)
{
#ifdef _WIN32
    return _wfopen(widen(path).c_str(), widen(mode).c_str());
#else
    return std::fopen(path.c_str(), mode);
#endif
}

whole_file read_whole_file(const std::string& path, std::string& bytes, std::uint64_t limit)
{
    whole_file out;
    std::error_code ec;
    std::uintmax_t size = std::filesystem::file_size(std::filesystem::u8path(path), ec);
    if (!ec) {
        out.size = size;
        if (size > limit) {
            out.too_large = true;
            out.error = path + " is " + size_text(size) + ", more than the " + size_text(limit) + " it may hold";
            return out;
        }
    }
    errno = 0;
    std::FILE* f = open_file(path, "rb");
    if (f == nullptr) {
        out.missing = errno == ENOENT;
        out.error = "cannot read " + path + ": " + std::strerror(errno);
        return out;
    }
    std::string text;
    text.reserve(static_cast<std::size_t>(out.size));
    char chunk[65536];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        if (text.size() + got > limit) {
            out.too_large = true;
            break;
        }
        text.append(chunk, got);
    }
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (out.too_large) {
        out.error = path + " holds more than the " + size_text(limit) + " it may hold";
        return out;
    }
    if (failed) {
        out.error = "cannot read " + path;
        return out;
    }
    out.size = text.size();
    out.read = true;
    bytes.swap(text);
    return out;
}

std::string size_text(std::uint64_t bytes)
{
    const char* units[] = {"bytes", "KB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes);
    int unit = 0;
    while (value >= 1024 && unit < 4) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    if (unit == 0)
        std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
    else if (value < 10 && static_cast<double>(static_cast<long long>(value)) != value)
        std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    else
        std::snprintf(text, sizeof text, "%.0f %s", value, units[unit]);
    return text;
}

std::string kept_name_beside(const std::string& file, const std::string* same)
{
    for (int n = 1;; ++n) {
        std::string name = file + ".kept" + (n == 1 ? std::string() : "-" + std::to_string(n));
        std::error_code ec;
        if (!std::filesystem::exists(std::filesystem::u8path(name), ec) && !ec)
            return name;
        std::string there;
        if (same != nullptr && read_whole_file(name, there, same->size()).read && there == *same)
            return name;
        if (n == 1000)
            return name; // a folder that full is not kept tidy; the write then says what failed
    }
}

bool write_new_file(const std::string& path, const std::string& bytes, std::string& error)
{
    std::FILE* f = open_file(path, "wb");
    if (f == nullptr) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fclose(f) == 0 && ok;
    if (!ok)
        error = "cannot write " + path;
    return ok;
}

std::string escaped(const std::string& text, char also)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            if (also != '\0' && c == also)
                out += '\\';
            out += c;
        }
    }
    return out;
}

std::string unescaped(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        char next = text[++i];
        out += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return out;
}

} // namespace tessaphon_host

// The component's stored settings: the block the host keeps in memory, its records, and its file
// in the profile folder.
#include <cstdio>
#include <filesystem>

#include "core/host_app.h"
#include "core/host_files.h"
#include "core/host_internal.h"

#ifdef _WIN32
#include <windows.h>

#include "core/win32_text.h"
#endif

namespace tessaphon_host {

namespace {

std::string settings_file(const host_state& s, const std::string& stem)
{
    if (s.options.profile_dir.empty() || stem.empty())
        return {};
    std::string dir = s.options.profile_dir;
    if (dir.back() != '/' && dir.back() != '\\')
        dir += '/';
    return dir + stem + ".settings";
}

bool read_file(const std::string& path, std::vector<std::uint8_t>& out)
{
    std::FILE* f = open_file(path, "rb");
    if (f == nullptr)
        return false;
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    bool ok = std::ferror(f) == 0;
    std::fclose(f);
    if (ok)
        out.swap(bytes);
    return ok;
}

void make_folder(const std::string& dir)
{
    std::error_code ignored; // a failure shows when the file cannot be written
    std::filesystem::create_directories(std::filesystem::u8path(dir), ignored);
}

void remove_file(const std::string& path)
{
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::u8path(path), ignored);
}

// A crash or a full disk half-way leaves the previous file whole: write beside it, then rename.
bool write_file_atomically(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& error)
{
    std::string temp = path + ".tmp";
    std::FILE* f = open_file(temp, "wb");
    if (f == nullptr) {
        error = "cannot create " + temp;
        return false;
    }
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fflush(f) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (ok) {
#ifdef _WIN32
        ok = MoveFileExW(widen(temp).c_str(), widen(path).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
        ok = std::rename(temp.c_str(), path.c_str()) == 0;
#endif
        if (!ok)
            error = "cannot replace " + path;
    } else {
        error = "cannot write " + temp;
    }
    if (!ok)
        remove_file(temp);
    return ok;
}

class block_writer final : public tessaphon::settings_writer {
public:
    std::vector<std::uint8_t> bytes;
    std::uint32_t write(const void* data, std::uint32_t count) noexcept override
    {
        if (data == nullptr || count == 0)
            return 0;
        auto* p = static_cast<const std::uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + count);
        return count;
    }
};

void replace_record(std::vector<std::uint8_t>& block, std::string_view key, std::vector<std::uint8_t> data)
{
    std::vector<settings_record> records = parse_settings_block(block);
    bool replaced = false;
    for (auto r = records.begin(); r != records.end();) {
        if (r->key == key) {
            if (replaced) {
                r = records.erase(r); // a later duplicate would win at load
                continue;
            }
            r->data = data;
            replaced = true;
        }
        ++r;
    }
    if (!replaced)
        records.push_back({std::string(key), std::move(data)});
    block = make_settings_block(records);
}

} // namespace

std::string module_stem(const std::string& path)
{
    std::size_t sep = path.find_last_of("/\\");
    std::string name = sep == std::string::npos ? path : path.substr(sep + 1);
    std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    return name;
}

void read_profile_settings(host_state& s)
{
    read_profile_settings(s, s.module_stem, s.stored);
}

bool write_profile_settings(host_state& s)
{
    return write_profile_settings(s, s.module_stem, s.stored);
}

void read_profile_settings(const host_state& s, const std::string& stem, std::vector<std::uint8_t>& stored)
{
    std::string file = settings_file(s, stem);
    if (!file.empty())
        read_file(file, stored); // no file yet: the component keeps its defaults
}

bool write_profile_settings(const host_state& s, const std::string& stem, const std::vector<std::uint8_t>& stored)
{
    std::string file = settings_file(s, stem);
    if (file.empty())
        return true;
    make_folder(s.options.profile_dir);
    std::string why;
    if (!write_file_atomically(file, stored, why)) {
        std::fprintf(stderr, "tessaphon: settings not saved: %s\n", why.c_str());
        return false;
    }
    return true;
}

const std::vector<std::uint8_t>& host_app::stored_settings() const
{
    return impl_->stored;
}

void host_app::set_stored_settings(std::vector<std::uint8_t> bytes)
{
    impl_->stored = std::move(bytes);
}

void host_app::set_component_setting(std::string_view key, std::int32_t value)
{
    std::uint32_t v = static_cast<std::uint32_t>(value);
    replace_record(impl_->stored, key,
                   {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
                    static_cast<std::uint8_t>(v >> 24)});
}

void host_app::set_component_setting(std::string_view key, std::string_view text)
{
    replace_record(impl_->stored, key, std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::vector<std::uint8_t> saved_settings_block(host_state& s, tessaphon::host_link* link)
{
    block_writer writer;
    s.trace.push_back("save_settings");
    link->save_settings(&writer);
    return writer.bytes;
}

std::vector<std::uint8_t> host_app::save_component_settings()
{
    if (impl_->link == nullptr)
        return impl_->stored;
    return saved_settings_block(*impl_, impl_->link);
}

} // namespace tessaphon_host

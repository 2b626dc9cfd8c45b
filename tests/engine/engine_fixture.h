#pragma once
// Puts the component's engine in a known state around a fake host: default settings, empty
// texts, no timer, the output file in a fresh folder of its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fake_host.h"
#include "test_support.h"

namespace engine_test {

using bytes = std::vector<std::uint8_t>;

bytes to_bytes(const std::string& text);
std::string hex(const bytes& data);

// UTF-8 form of a path, as the component's settings hold it.
std::string utf8_path(const std::filesystem::path& path);
// The names in a folder (UTF-8), sorted.
std::vector<std::string> names_in(const std::filesystem::path& folder);
using test_support::file_bytes;
void write_file(const std::filesystem::path& path, const bytes& data);
// Which file a name stands for (its file index, natively its inode): a file put in another's
// place has another identity, one written in place keeps its own. None when nothing is there.
std::optional<std::uint64_t> file_identity(const std::filesystem::path& path);

// Runs the message loop (Windows) or moves the virtual clock (natively) on by `ms`.
void pump_timers(std::uint32_t ms);

class engine_fixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes go here unless a test points file_name elsewhere.
    std::filesystem::path output() const { return folder_ / "out.txt"; }
    const std::filesystem::path& folder() const { return folder_; }
    void use_output(const std::filesystem::path& path);

    // Messages whose text starts with "error <code> - ".
    std::vector<console_line> errors(std::int32_t code) const;
    std::vector<std::int32_t> error_codes() const;

    fake_host host;

private:
    std::filesystem::path folder_;
};

} // namespace engine_test

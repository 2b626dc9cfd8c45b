#pragma once
// The output path in the forms the system is given, and the names the writer never opens.
#include <cstdint>
#include <optional>

#include "text/conversions.h"
#include "text/mem_block.h"

namespace scribbet {

// A path as the system is given it: as UTF-16 when the host's window library says so, else in
// the ANSI code page. Converted once, kept for the calls that name the same file.
class system_name {
public:
    system_name(const char* path, bool unicode);
    // A path of `length` bytes, none of them zero (a text buffer's text and its length).
    system_name(const char* path, std::uint32_t length, bool unicode);

    // False when memory ran out for the converted name, or the code page cannot hold it.
    bool usable() const { return usable_; }
    bool unicode() const { return unicode_; }
    const char16_t* wide() const { return wide_->get(); }
    const char* ansi() const { return reinterpret_cast<const char*>(ansi_.data); }

private:
    bool unicode_;
    bool usable_ = false;
    std::optional<wide_copy> wide_;
    mem_block ansi_{growth_mode::exact};
};

// The output path in the forms the system is given, each made at most once per write however
// many calls name the file (append mode opens it twice, a refused replace opens it after trying).
class output_names {
public:
    // A path of `length` bytes, none of them zero; it must outlive the names.
    output_names(const char* path, std::uint32_t length) : path_(path), length_(length) {}
    output_names(const output_names&) = delete;
    output_names& operator=(const output_names&) = delete;

    const char* text() const { return path_; }
    const system_name& form(bool unicode);

private:
    const char* path_;
    std::uint32_t length_;
    std::optional<system_name> wide_;
    std::optional<system_name> ansi_;
};

// True for a name the writer must not open: one that does not convert whole, or a device.
bool refused_path(const char* path);

} // namespace scribbet

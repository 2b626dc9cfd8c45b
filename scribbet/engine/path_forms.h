#pragma once
// The output path in the forms the system is given, and the names the writer never opens.
#include <cstdint>
#include <optional>

#include "platform.h"
#include "text/conversions.h"
#include "text/mem_block.h"
#include "text/text_buffer.h"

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
    // The form as the seam's file calls take it.
    platform::path_name given() const
    {
        return unicode_ ? platform::path_name::of_wide(wide()) : platform::path_name::of_ansi(ansi());
    }

private:
    bool unicode_;
    bool usable_ = false;
    std::optional<wide_copy> wide_;
    mem_block ansi_{growth_mode::exact};
};

// The output path in the forms the system is given, each made at most once however many calls
// name the file (append mode opens it twice, a refused replace opens it after trying), and kept
// with the path's verdict from write to write while the path stays the same: checking and
// converting it is much of a short update's own cost.
class output_names {
public:
    output_names() = default;
    output_names(const output_names&) = delete;
    output_names& operator=(const output_names&) = delete;

    // Takes a path of `length` bytes, none of them zero, as the one the next calls name; false for
    // a path the writer must not open (see refused_path). What was made for the same path before
    // is kept.
    bool hold(const char* path, std::uint32_t length);
    const char* text() { return path_.get_text(); }
    // A form that could not be made (memory ran out, or the code page lacks a character) is tried
    // again on the next call.
    const system_name& form(bool unicode);
    // The rename form the one-step replace tries for this path: the POSIX form until the file
    // system says it does not take it here, then the other alone, until the path changes.
    platform::rename_form& rename_form() { return rename_form_; }

private:
    text_buffer path_;
    platform::rename_form rename_form_ = platform::rename_form::posix_first;
    bool held_ = false;
    bool refused_ = false;
    std::optional<system_name> wide_;
    std::optional<system_name> ansi_;
};

// True for a name the writer must not open: one that does not convert whole, or a device.
bool refused_path(const char* path);

} // namespace scribbet

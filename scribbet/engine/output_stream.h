#pragma once
// One open output file: its encodings and marks, and the bytes that go into it.
#include <cstdint>
#include <cstdio>

#include "engine/path_forms.h"
#include "text/conversions.h"
#include "text/mem_block.h"

namespace scribbet {

// Values of file_format; anything else writes no bytes at all.
namespace encodings {
constexpr std::int32_t ansi = 0;
constexpr std::int32_t utf8 = 1;
constexpr std::int32_t utf16le = 2;
// UTF-8 with no mark, for readers that show a mark as characters or expect plain bytes.
constexpr std::int32_t utf8_no_mark = 3;
// Not a setting's value: bytes that are no text (a cover image), written as they are, with no mark.
constexpr std::int32_t bytes_as_given = 0x100;
} // namespace encodings

bool known_encoding(std::int32_t e);

// Opens the output file in `mode` ("rb", "wb", "ab", "r+b"), shared with its readers; null when
// it cannot be opened or its name has no form the system takes.
std::FILE* open_output(output_names& path, const char* mode);

// The room the encoded texts are made in: grown as a text needs and kept from write to write, so
// that an update asks the heap for nothing the size of its text. One encoded text uses it at a
// time. Given back at quit.
extern mem_block encoding_store;
void release_encoding_store();

// A whole text in a file's encoding, made before the file is opened: a conversion that runs out
// of memory then costs nothing of the old contents.
class encoded_text {
public:
    encoded_text() = default;
    encoded_text(const encoded_text&) = delete;
    encoded_text& operator=(const encoded_text&) = delete;

    // The UTF-8 text of `length` bytes, none of them zero, in encoding `e`, after the encoding's
    // mark when `with_mark` asks for it; false when memory ran out. An encoding that does not
    // exist encodes as no bytes.
    bool encode(const char* text, std::uint32_t length, std::int32_t e, bool with_mark = false);
    std::int32_t encoding() const { return encoding_; }
    // Whether the bytes start with the mark; a long UTF-8 text is not copied behind it.
    bool holds_mark() const { return holds_mark_; }
    const void* bytes() const { return bytes_; }
    std::size_t size() const { return size_; }

private:
    std::int32_t encoding_ = -1;
    bool holds_mark_ = false;
    const void* bytes_ = nullptr;
    std::size_t size_ = 0;
};

// Remembers whether every byte and the close went through, so that a failed write is never
// recorded as a written text.
class output_stream {
public:
    explicit output_stream(std::FILE* file) : file_(file) {}
    output_stream(const output_stream&) = delete;
    output_stream& operator=(const output_stream&) = delete;

    void put(const void* bytes, std::size_t count);
    void put_mark(std::int32_t e);
    // A UTF-8 text of `length` bytes, none of them zero, in the file's encoding, without a
    // terminator.
    void put_text(const char* text, std::uint32_t length, std::int32_t e);
    void put_text(const char* text, std::int32_t e);
    // The whole of an overwritten file: the mark and the text, or nothing for an encoding that
    // does not exist.
    void put_contents(const encoded_text& contents);

    // Closes the file; true when nothing was lost on the way.
    bool close();

private:
    std::FILE* file_;
    bool ok_ = true;
};

} // namespace scribbet

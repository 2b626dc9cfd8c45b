#pragma once
// The output file as a person (or an expectation) reads it: bytes in, UTF-8 text out.
#include <cstddef>
#include <string>
#include <string_view>

namespace tessaphon_host::session {

// The file's first `limit` bytes, the whole file when it is no longer; false when it cannot be
// opened (missing, or no access). `larger` (when given) tells whether the file held more than was
// read: a device such as /dev/zero never ends; `why` (when given) the system's reason for a
// failure. `path` is UTF-8.
bool read_file_bytes(const std::string& path, std::string& bytes, std::size_t limit, bool* larger = nullptr,
                     std::string* why = nullptr);

// The output file as the runner shows it. Only a plain file is read, and it is opened without
// waiting: a FIFO, a terminal, /dev/stdout or a serial port (COM1.log and "aux ." name one on
// Windows) would hold the runner in the open or the read for as long as nobody writes to it.
enum class plain_read {
    read,      // `bytes` holds the file's first `limit` bytes
    missing,   // nothing can be opened there (no file, or no access)
    not_plain, // something other than a plain file; `why` says what it is
    failed,    // a plain file whose read failed; `why` says how
};
plain_read read_plain_file(const std::string& path, std::string& bytes, std::size_t limit, bool& larger,
                           std::string& why);

struct decoded_text {
    std::string text;          // UTF-8, without the byte-order mark
    std::string_view encoding; // "UTF-8", "UTF-16LE" or "ANSI"
};

// Decides by the mark at the start, as the component does when it appends: EF BB BF is UTF-8,
// FF FE is UTF-16LE, anything else the ANSI code page (Windows-1252). Bytes that do not decode
// become U+FFFD, so a damaged file still shows.
decoded_text decode_file_text(std::string_view bytes);

// For a terminal: CR LF becomes LF.
std::string terminal_lines(std::string_view text);

} // namespace tessaphon_host::session

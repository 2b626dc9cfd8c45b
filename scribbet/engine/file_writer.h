#pragma once
// The file writer: what to write where, in, and what came of it, out. It reads no setting and
// records nothing; the output that owns it does both. Each output file has one writer, which
// keeps from write to write what it works out about that output's path.
#include <cstdint>

#include "engine/path_forms.h"
#include "text/text_buffer.h"

namespace scribbet {

struct write_request {
    const char* path; // UTF-8, as stored
    std::uint32_t path_length;
    const char* text; // UTF-8, with no zero byte; any bytes for encodings::bytes_as_given
    std::uint32_t text_length;
    std::int32_t file_format;
    const char* app_sep; // put between entries in append mode
    bool append;
    bool replace_in_one_step; // in overwrite mode, a new file renamed over the old one
};

enum class write_result {
    written, // the whole text is in the file
    failed,  // nothing was written: error open_failed
    waiting, // a reader holds the file; the new file waits beside it, named in new_file
};

struct write_outcome {
    write_result result = write_result::failed;
    bool encoding_differs = false; // appended in the file's own encoding: error encoding_differs
    bool left_behind = false;      // a new file that could not be removed is still there, named in new_file
    bool unicode_names = false;    // the form the new file's name was handed to the system in
    // The new file that waits or was left behind; the writer's own text, good until its next write.
    const char* new_file = "";
};

class file_writer {
public:
    file_writer() = default;
    file_writer(const file_writer&) = delete;
    file_writer& operator=(const file_writer&) = delete;

    write_outcome write(const write_request& request);

private:
    write_outcome overwrite(const write_request& request, bool sweep);
    write_outcome append_to(const write_request& request);

    // The path's system forms and verdict, kept while the path stays the same.
    output_names names_;
    // The last path whose new files left by ended processes were removed: once per path, before
    // its first one-step replace.
    text_buffer swept_path_;
    text_buffer new_file_;
};

} // namespace scribbet

#pragma once
// What a script runs over and within: the fields it reads, the bounds of a run, the markers it
// shows and where a script that does not parse goes wrong. The evaluator needs these without the
// formatter around it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tessaphon_host::titleformat {

// Where %name% values come from. lookup() returns false when the field is missing (which makes an
// enclosing [...] section vanish); true with the value, possibly empty, otherwise.
class field_source {
public:
    virtual bool lookup(std::string_view name, std::string& value) const = 0;

protected:
    ~field_source() = default;
};

// Where the first piece of a script that does not parse begins: line and column from 1 (lines end
// at CR LF, LF or CR; columns count characters), and the marker it shows.
struct script_error {
    bool found = false;
    std::size_t line = 0;
    std::size_t column = 0;
    std::string_view marker;
};

// Bounds that keep hostile or mistaken scripts cheap. Past them the output carries a marker.
inline constexpr std::size_t max_script_bytes = 1u << 20;
inline constexpr std::size_t max_output_bytes = 1u << 20; // markers included
inline constexpr int max_nesting = 64;                    // sections and functions inside each other

// The bounds of one run: the output's size, and the work, counted in bytes of every piece evaluated
// and of every further pass a function makes over a text. Every caller runs with the defaults; a
// fuzzer runs the same code with smaller ones, to reach them in a fraction of the time.
struct run_bounds {
    std::size_t output_bytes = max_output_bytes; // at least as long as the longest marker
    std::uint64_t work_bytes = std::uint64_t{64} * max_output_bytes;
};

// The markers, as they appear in the output.
inline constexpr std::string_view syntax_error_marker = "[SYNTAX ERROR]";
inline constexpr std::string_view unknown_function_marker = "[UNKNOWN FUNCTION]";
inline constexpr std::string_view argument_count_marker = "[WRONG ARGUMENT COUNT]";
inline constexpr std::string_view nesting_marker = "[NESTING TOO DEEP]";
inline constexpr std::string_view output_too_long_marker = "[OUTPUT TOO LONG]";
inline constexpr std::string_view too_complex_marker = "[SCRIPT TOO COMPLEX]";
inline constexpr std::string_view script_too_long_marker = "[SCRIPT TOO LONG]";
inline constexpr std::string_view failure_marker = "[FORMAT FAILED]"; // out of memory

} // namespace tessaphon_host::titleformat

#pragma once
// The host's title-formatting language: scripts over a track's fields.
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

// Runs the script; never throws, never hangs. Malformed input yields visible markers in the text.
// `ok` (when given) is set false when the script had an error marker, true otherwise.
std::string format(std::string_view script, const field_source& fields, bool* ok = nullptr);

} // namespace tessaphon_host::titleformat

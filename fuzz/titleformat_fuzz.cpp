// The host's title formatter on arbitrary scripts: no crash, no hang (libFuzzer's -timeout bounds
// each script), and output within the bound the run was given.
//
// The run's output and work bounds are a 256th of the defaults. Under the fuzzer's comparison
// tracing and the sanitizers every byte the formatter walks costs some hundred times what it costs
// in a plain build, so scripts that reach the default bounds (which the fuzzer keeps, for the cut
// and out-of-work paths they cover) ran for tens of milliseconds each. The code paths are the same
// at any bound, and small bounds are reached by more scripts, scripts of plain text among them.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "titleformat/titleformat.h"

namespace {

class fields final : public tessaphon_host::titleformat::field_source {
public:
    bool lookup(std::string_view name, std::string& value) const override
    {
        struct entry {
            std::string_view name, value;
        };
        static const entry known[] = {
            {"artist", "Aphex Twin"},
            {"title", "Xtal"},
            {"album", "Selected Ambient Works 85-92"},
            {"tracknumber", "1"},
            {"_is_paused", "1"},
            {"_stop_reason", "2"},
            {"_time_elapsed_seconds", "61"},
            {"empty", ""},
            {"long", std::string_view(long_value)},
            {"unicode", "caf\xC3\xA9 \xF0\x9F\x8E\xB5"},
        };
        for (const entry& e : known)
            if (e.name == name) {
                value.assign(e.value);
                return true;
            }
        return false;
    }

private:
    static inline const std::string long_value = std::string(5000, 'x');
};

constexpr tessaphon_host::titleformat::run_bounds bounds{4096, 64 * 4096};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // An exactly sized copy, so that reading past the script's end shows.
    char* script = static_cast<char*>(std::malloc(size == 0 ? 1 : size));
    for (std::size_t i = 0; i < size; ++i)
        script[i] = static_cast<char>(data[i]);
    bool ok = true;
    std::string out =
        tessaphon_host::titleformat::format(std::string_view(script, size), fields(), &ok, nullptr, bounds);
    std::free(script);
    if (out.size() > bounds.output_bytes)
        std::abort();
    return 0;
}

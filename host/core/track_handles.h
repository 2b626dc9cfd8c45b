#pragma once
// The tracks as the component sees them: one handle object per playlist entry and one per other
// location asked of the title formatter, each with its information table. Handles live as long as
// the player, so a late release lands in the ledger instead of in freed memory.
#include <cstdint>
#include <string>

#include "core/accounting.h"
#include "core/host_console.h"
#include "core/host_types.h"
#include "tessaphon/host_services.h"
#include "titleformat/titleformat.h"

namespace tessaphon_host {

// Stands in for the script formatter of every track while set: a benchmark measures the writer
// against the file system alone with it, or keeps the fields it is handed. True when it answered
// into `out` (formatting then succeeded); false to let the script run as usual.
class title_hook {
public:
    virtual bool format(const track& t, const char* script, const char* extra_fields, tessaphon::text_buffer* out) = 0;

protected:
    ~title_hook() = default;
};

// What every handle answers through: the books its references and problems go to, the console that
// hears of a script's mistakes, and the formatter's stand-in when one is set.
struct handle_context {
    accounting& books;
    host_console& console;
    title_hook* hook = nullptr;
};

// The track's own information table: length only.
class track_info_object final : public tessaphon::track_info {
public:
    double length_seconds = 0;
    track_info_object(accounting& books, const std::string& label) : books_(books), label_(label) {}

    void reserved1() noexcept override { unexpected(1); }
    void reserved2() noexcept override { unexpected(2); }
    void reserved3() noexcept override { unexpected(3); }
    void reserved4() noexcept override { unexpected(4); }
    void reserved5() noexcept override { unexpected(5); }
    void reserved6() noexcept override { unexpected(6); }
    void reserved7() noexcept override { unexpected(7); }
    void reserved8() noexcept override { unexpected(8); }
    void reserved9() noexcept override { unexpected(9); }
    void reserved10() noexcept override { unexpected(10); }
    void reserved11() noexcept override { unexpected(11); }
    void reserved12() noexcept override { unexpected(12); }
    void reserved13() noexcept override { unexpected(13); }
    void reserved14() noexcept override { unexpected(14); }
    void reserved15() noexcept override { unexpected(15); }
    void reserved16() noexcept override { unexpected(16); }
    void reserved17() noexcept override { unexpected(17); }
    void reserved18() noexcept override { unexpected(18); }
    void reserved19() noexcept override { unexpected(19); }
    void reserved20() noexcept override { unexpected(20); }
    void reserved21() noexcept override { unexpected(21); }
    double length() noexcept override { return length_seconds; }

private:
    void unexpected(int slot);
    accounting& books_;
    const std::string& label_;
};

class track_handle_object final : public tessaphon::track_handle {
public:
    track_handle_object(const handle_context& context, ledger_entry& ledger, track data);

    void add_ref() noexcept override;
    void release() noexcept override;
    void reserved3() noexcept override { unexpected(3); }
    tessaphon::track_info* info(std::int32_t which) noexcept override;
    void reserved5() noexcept override { unexpected(5); }
    void reserved6() noexcept override { unexpected(6); }
    std::int32_t format_title(tessaphon::text_buffer* out, const char* script,
                              const char* extra_fields) noexcept override;
    void reserved8() noexcept override { unexpected(8); }
    void reserved9() noexcept override { unexpected(9); }
    void reserved10() noexcept override { unexpected(10); }
    void reserved11() noexcept override { unexpected(11); }
    void reserved12() noexcept override { unexpected(12); }
    void begin_info_read() noexcept override;
    void reserved14() noexcept override { unexpected(14); }
    void end_info_read() noexcept override;

    // A reference handed out by the host (now_playing, handle_for).
    tessaphon::track_handle* hand_out();

    track data;
    int info_reads_open = 0;

private:
    void unexpected(int slot);
    const handle_context& context_;
    ledger_entry& ledger_;
    track_info_object info_;
    std::int64_t count_ = 1;
};

// Runs a script over a track's fields and the component's extra fields.
std::string format_track(const track& t, const std::string& script, const char* extra_fields, bool* ok,
                         titleformat::script_error* error = nullptr);
// "m:ss" (h:mm:ss from an hour on) of whole seconds.
std::string length_text(double seconds);

} // namespace tessaphon_host

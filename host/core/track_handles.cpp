#include "core/track_handles.h"

namespace tessaphon_host {

void track_info_object::unexpected(int slot)
{
    books_.problem(label_ + " info: unnamed slot " + std::to_string(slot) + " called");
}

track_handle_object::track_handle_object(const handle_context& context, ledger_entry& ledger, track data_in)
    : data(std::move(data_in)), context_(context), ledger_(ledger), info_(context.books, ledger.label)
{
}

void track_handle_object::add_ref() noexcept
{
    ++ledger_.handed;
    ++count_;
}

void track_handle_object::release() noexcept
{
    ++ledger_.returned;
    --count_;
}

tessaphon::track_handle* track_handle_object::hand_out()
{
    add_ref();
    return this;
}

tessaphon::track_info* track_handle_object::info(std::int32_t which) noexcept
{
    if (which != 0)
        return nullptr;
    info_.length_seconds = data.length_seconds;
    return &info_;
}

void track_handle_object::begin_info_read() noexcept
{
    ++info_reads_open;
}

void track_handle_object::end_info_read() noexcept
{
    if (info_reads_open == 0) {
        context_.books.problem(ledger_.label + ": end_info_read without begin_info_read");
        return;
    }
    --info_reads_open;
}

std::int32_t track_handle_object::format_title(tessaphon::text_buffer* out, const char* script,
                                               const char* extra_fields) noexcept
{
    if (out == nullptr)
        return 0;
    if (context_.hook != nullptr && context_.hook->format(data, script, extra_fields, out))
        return 1;
    bool ok = false;
    titleformat::script_error error;
    std::string text = format_track(data, script != nullptr ? script : "", extra_fields, &ok, &error);
    // The component only learns that formatting failed; the player's own console says where.
    if (error.found)
        context_.console.log(host_console_severity, "title formatting: " + std::string(error.marker) + " at line " +
                                                        std::to_string(error.line) + ", column " +
                                                        std::to_string(error.column) + " of the script");
    out->set(text.c_str(), static_cast<std::uint32_t>(text.size()));
    return ok ? 1 : 0;
}

void track_handle_object::unexpected(int slot)
{
    context_.books.problem(ledger_.label + ": unnamed slot " + std::to_string(slot) + " called");
}

} // namespace tessaphon_host

#include "engine/more_outputs.h"

#include <cstring>

#include "engine/output_file.h"
#include "engine/report_error.h"
#include "engine/special_fields.h"
#include "engine/update_cycle.h"
#include "frame/host_lookup.h"
#include "settings/component_settings.h"

namespace scribbet {

namespace {

bool is_on(std::int32_t index)
{
    return extra_outputs.at(index).on.get() != 0;
}

write_request request_for(std::int32_t index, bool append)
{
    extra_output& output = extra_outputs.at(index);
    extra_output_state& state = extra_states[index];
    write_request request{};
    request.path = output.file_name.get();
    request.path_length = bounded_length(request.path, no_limit);
    request.text = state.text.get_text();
    request.text_length = state.text.length();
    request.file_format = output.file_format.get();
    request.app_sep = output.app_sep.get();
    request.append = append;
    request.replace_in_one_step = output.replace_in_one_step.get() != 0;
    return request;
}

void write_extra(std::int32_t index, bool append)
{
    extra_output_state& state = extra_states[index];
    const write_request request = request_for(index, append);
    if (!state.held.supersede(request))
        return;
    write_outcome outcome = state.writer.write(request);
    state.held.take(request, outcome);
    // Every write here has its text made afresh for it.
    take_extra_outcome(index, outcome, state.text, request.path, true);
}

// The output's text, in its own mode. A log in append mode gains an entry only when the text is
// new: the main page's events that refresh an unchanged text (pause, unpause, volume) and an empty
// stopped or quit text add nothing to it.
void commit_extra(std::int32_t index, std::int32_t only_if_changed)
{
    extra_output& output = extra_outputs.at(index);
    extra_output_state& state = extra_states[index];
    const bool append = output.append_text.get() != 0;
    if (append) {
        if (state.text.length() == 0)
            return;
        if (state.last_written.length() == state.text.length() &&
            std::memcmp(state.last_written.get_text(), state.text.get_text(), state.text.length()) == 0 &&
            std::strcmp(output.last_file_written.get(), output.file_name.get()) == 0)
            return;
    }
    if (only_if_changed != 0 && text_in_place(state.text, state.last_written, output.last_file_written.get(),
                                              state.held, request_for(index, append)))
        return;
    write_extra(index, append);
}

bool format_playing(std::int32_t index, tessaphon::track_handle& track)
{
    extra_output_state& state = extra_states[index];
    return track.format_title(&state.text, extra_outputs.at(index).format_string_new.get(),
                              special_fields_block.field_list()) != 0;
}

void playing_one(std::int32_t index, tessaphon::track_handle& track, std::int32_t only_if_changed)
{
    if (format_playing(index, track))
        commit_extra(index, only_if_changed);
    else
        report_error(error_code::format_failed, "");
}

void stopped_one(std::int32_t index, std::int32_t only_if_changed)
{
    extra_output& output = extra_outputs.at(index);
    if (format_stopped_text(extra_states[index].text, output.stopped_string.get(), output.use_titleformat.get() != 0))
        commit_extra(index, only_if_changed);
}

// The fields the outputs that are on can name, for the state; the block is built anew for them.
void build_fields_for(bool playing_state, std::int32_t only_index)
{
    field_set wanted = 0;
    for (std::int32_t i = 0; i < extra_outputs.count(); ++i)
        if (i == only_index || (only_index < 0 && is_on(i)))
            wanted |= playing_state ? extra_states[i].playing_fields.get() : extra_states[i].stopped_fields.get();
    special_fields_block.empty_fields();
    build_special_fields(playing_state, !playing_state, wanted);
}

bool playing_now()
{
    tessaphon::playback_service* service = playback();
    return service != nullptr && service->is_playing();
}

// Whatever waits for a reader lands before the list changes under it, so that each text is
// recorded for the output that made it.
void settle_before_list_change()
{
    finish_held_writes();
}

void forget_written(std::int32_t index)
{
    extra_states[index].last_written.truncate(0);
    extra_states[index].text.truncate(0);
}

} // namespace

void take_extra_outcome(std::int32_t index, const write_outcome& outcome, text_buffer& text, const char* path,
                        bool text_spent)
{
    record_outcome(outcome, text, path, extra_states[index].last_written, extra_outputs.at(index).last_file_written,
                   text_spent);
}

bool any_extra_output_on()
{
    for (std::int32_t i = 0; i < extra_outputs.count(); ++i)
        if (is_on(i))
            return true;
    return false;
}

void write_extra_playing(tessaphon::track_handle& track, std::int32_t only_if_changed)
{
    if (!any_extra_output_on())
        return;
    build_fields_for(true, -1);
    for (std::int32_t i = 0; i < extra_outputs.count(); ++i)
        if (is_on(i))
            playing_one(i, track, only_if_changed);
}

void write_extra_stopped(std::int32_t only_if_changed)
{
    if (!any_extra_output_on())
        return;
    build_fields_for(false, -1);
    for (std::int32_t i = 0; i < extra_outputs.count(); ++i)
        if (is_on(i))
            stopped_one(i, only_if_changed);
    special_fields_block.empty_fields();
}

void write_extra_quit()
{
    for (std::int32_t i = 0; i < extra_outputs.count(); ++i) {
        if (!is_on(i))
            continue;
        extra_states[i].text.set(extra_outputs.at(i).quit_string.get(), no_limit);
        commit_extra(i, 0);
    }
}

void write_extra_now(std::int32_t index, std::int32_t only_if_changed)
{
    if (index < 0 || index >= extra_outputs.count())
        return;
    if (playing_now()) {
        tessaphon::track_handle* track = playback()->now_playing();
        if (track == nullptr)
            return;
        build_fields_for(true, index);
        playing_one(index, *track, only_if_changed);
        track->release();
    } else {
        build_fields_for(false, index);
        stopped_one(index, only_if_changed);
    }
    special_fields_block.empty_fields();
}

void clear_extra_file(std::int32_t index)
{
    if (index < 0 || index >= extra_outputs.count())
        return;
    extra_states[index].text.truncate(0);
    write_extra(index, false);
}

std::int32_t add_extra_output(std::int32_t preset)
{
    std::int32_t index = extra_outputs.add(settings::file_name.get());
    if (index < 0)
        return -1;
    if (preset >= 0 && preset < output_preset_count)
        apply_preset(extra_outputs.at(index), static_cast<output_preset>(preset));
    forget_written(index);
    return index;
}

std::int32_t duplicate_extra_output(std::int32_t index)
{
    if (index < 0 || index >= extra_outputs.count() || extra_outputs.count() == max_extra_outputs)
        return -1;
    settle_before_list_change();
    std::int32_t copy = extra_outputs.duplicate(index);
    for (std::int32_t i = extra_outputs.count() - 1; i > copy; --i)
        extra_states[i].last_written.copy_from(extra_states[i - 1].last_written);
    forget_written(copy);
    return copy;
}

void remove_extra_output(std::int32_t index)
{
    if (index < 0 || index >= extra_outputs.count())
        return;
    settle_before_list_change();
    extra_outputs.remove(index);
    for (std::int32_t i = index; i < extra_outputs.count(); ++i)
        extra_states[i].last_written.copy_from(extra_states[i + 1].last_written);
    forget_written(extra_outputs.count());
}

} // namespace scribbet

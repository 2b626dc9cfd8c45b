#include "settings/settings_blob.h"

#include <cstring>

#include "settings/extra_outputs.h"
#include "settings/little_endian.h"
#include "settings/setting.h"
#include "settings/value_sink.h"
#include "text/mem_block.h"
#include "text/text_buffer.h"

namespace scribbet {

namespace {

void write_length(tessaphon::settings_writer& writer, std::uint32_t length)
{
    const le32_bytes data = to_le32(length);
    writer.write(data.bytes, 4);
}

std::int32_t read_length(const std::uint8_t* at)
{
    return static_cast<std::int32_t>(from_le32(at));
}

setting* find_setting(const char* key)
{
    for (setting* s = settings_registry(); s != nullptr; s = s->next())
        if (std::strcmp(s->key(), key) == 0)
            return s;
    return extra_outputs.setting_for_key(key);
}

void save_list(tessaphon::settings_writer& writer, setting* head, value_sink& sink)
{
    for (setting* s = head; s != nullptr; s = s->next()) {
        sink.empty();
        const char* key = s->key();
        std::uint32_t key_length = bounded_length(key, no_limit);
        write_length(writer, key_length);
        writer.write(key, key_length);
        s->write_value(sink);
        write_length(writer, sink.size());
        if (sink.size() > 0)
            writer.write(sink.data(), sink.size());
    }
}

// A kept record's parts; `at` is the start of a record that keep_unknown stored whole.
struct kept_record {
    std::uint32_t key_length;
    const std::uint8_t* key;
    std::uint32_t data_length;
    const std::uint8_t* data;
    std::uint32_t size() const { return 8 + key_length + data_length; }
};

kept_record kept_at(std::uint32_t at)
{
    const std::uint8_t* p = unknown_records.data + at;
    kept_record r{};
    r.key_length = from_le32(p);
    r.key = p + 4;
    r.data_length = from_le32(p + 4 + r.key_length);
    r.data = p + 8 + r.key_length;
    return r;
}

// What is kept of records this build does not know. A newer build adds a few settings at a time;
// a block of thousands of unknown keys is damage, and past these bounds its records are passed
// over, as before: a load stays linear and its memory small whatever the block holds.
constexpr std::uint32_t max_kept_records = 128;
constexpr std::uint32_t max_kept_bytes = 1u << 20;
std::uint32_t kept_count = 0;

// The record is kept as it came, its key field whole; a later record for the same key takes the
// earlier one's place in the order, as a later record of a known key wins.
void keep_unknown(const std::uint8_t* record, std::uint32_t key_length, std::uint32_t size)
{
    if (unknown_records.size == 0)
        kept_count = 0;
    for (std::uint32_t at = 0; at < unknown_records.size;) {
        kept_record r = kept_at(at);
        if (r.key_length == key_length && std::memcmp(r.key, record + 4, key_length) == 0) {
            const std::uint32_t old_size = r.size();
            const std::uint32_t rest = unknown_records.size - at - old_size;
            if (size > old_size && (size - old_size > max_kept_bytes - unknown_records.size ||
                                    unknown_records.set_size(unknown_records.size + size - old_size) == nullptr))
                return;
            std::memmove(unknown_records.data + at + size, unknown_records.data + at + old_size, rest);
            std::memcpy(unknown_records.data + at, record, size);
            if (size < old_size)
                unknown_records.set_size(unknown_records.size - (old_size - size));
            return;
        }
        at += r.size();
    }
    if (kept_count == max_kept_records || size > max_kept_bytes - unknown_records.size)
        return;
    unknown_records.append_bytes(record, size);
    ++kept_count;
}

void save_kept(tessaphon::settings_writer& writer)
{
    for (std::uint32_t at = 0; at < unknown_records.size;) {
        kept_record r = kept_at(at);
        write_length(writer, r.key_length);
        writer.write(r.key, r.key_length);
        write_length(writer, r.data_length);
        if (r.data_length > 0)
            writer.write(r.data, r.data_length);
        at += r.size();
    }
}

} // namespace

void save_settings(tessaphon::settings_writer& writer)
{
    value_sink sink;
    save_list(writer, settings_registry(), sink);
    for (std::int32_t i = 0; i < extra_outputs.count(); ++i)
        save_list(writer, extra_outputs.at(i).settings(), sink);
    save_kept(writer);
}

void load_settings(const void* bytes, std::int32_t length)
{
    if (bytes == nullptr)
        return;
    const auto* block = static_cast<const std::uint8_t*>(bytes);
    // Lengths in the block are outside input: positions are 64-bit so no field can wrap them.
    const std::int64_t end = length;
    std::int64_t p = 0;
    for (;;) {
        if (p >= end || end - p < 4)
            return;
        std::int32_t key_length = read_length(block + p);
        if (key_length <= 0)
            return;
        p += 4;
        if (end - p < key_length)
            return;
        const std::int64_t record_start = p - 4;
        text_buffer key;
        key.append(reinterpret_cast<const char*>(block + p), static_cast<std::uint32_t>(key_length));
        p += key_length;
        if (end - p < 4)
            return;
        std::int32_t data_length = read_length(block + p);
        if (data_length < 0)
            return;
        p += 4;
        if (end - p < data_length)
            return;
        if (setting* target = find_setting(key.get_text()))
            target->read_value(block + p, static_cast<std::uint32_t>(data_length));
        else
            keep_unknown(block + record_start, static_cast<std::uint32_t>(key_length),
                         static_cast<std::uint32_t>(p + data_length - record_start));
        p += data_length;
    }
}

void reset_settings()
{
    for (setting* s = settings_registry(); s != nullptr; s = s->next())
        s->reset();
    extra_outputs.reset();
    unknown_records.release();
}

} // namespace scribbet

#include "settings/settings_blob.h"

#include <cstring>

#include "settings/little_endian.h"
#include "settings/setting.h"
#include "text/mem_block.h"
#include "text/text_buffer.h"

namespace scribbet {

namespace {

// Collects one setting's data during a save. The block only grows, so one sink serves every
// setting with a few allocations at most.
class blob_sink final : public byte_sink {
public:
    std::uint32_t write(const void* bytes, std::uint32_t count) override
    {
        block_.append_bytes(bytes, count);
        return count;
    }
    void empty() { block_.set_size(0); }
    const std::uint8_t* data() const { return block_.data; }
    std::uint32_t size() const { return block_.size; }

private:
    mem_block block_{growth_mode::pow2_grow_only};
};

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
    return nullptr;
}

} // namespace

void save_settings(tessaphon::settings_writer& writer)
{
    blob_sink sink;
    for (setting* s = settings_registry(); s != nullptr; s = s->next()) {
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
        p += data_length;
    }
}

void reset_settings()
{
    for (setting* s = settings_registry(); s != nullptr; s = s->next())
        s->reset();
}

} // namespace scribbet

#pragma once
// The host's sink for the component's settings block.
#include <cstdint>

namespace tessaphon {

// Owned by the host and lent for one save_settings() call, on the host's main thread; the
// component does not keep it. Only its first slot is called.
class settings_writer {
public:
    // Caller: the component, during save_settings(). Copies `count` bytes, which stay the
    // component's; the component does not look at the result.
    virtual std::uint32_t write(const void* bytes, std::uint32_t count) = 0;

protected:
    ~settings_writer() = default;
};

} // namespace tessaphon

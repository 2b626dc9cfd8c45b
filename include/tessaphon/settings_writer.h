#pragma once
// The host's sink for the component's settings block.
#include <cstdint>

namespace tessaphon {

// Implemented and owned by the host and lent for one save_settings() call; the component does not
// keep it. Not a service: its one slot is number 1.
class settings_writer {
public:
    // Caller: the component, main thread, during save_settings(). Copies `count` bytes, which stay
    // the component's; the component does not look at the result.
    virtual std::uint32_t write(const void* bytes, std::uint32_t count) = 0;

protected:
    ~settings_writer() = default;
};

} // namespace tessaphon

#pragma once
// What the process holds right now, for the figures the reliability tests and the soak print.
#include <cstdint>

namespace reliability {

struct process_figures {
    std::uint64_t resident_bytes = 0; // working set
    std::uint64_t peak_resident_bytes = 0;
    std::uint64_t private_bytes = 0; // committed private memory (Windows); 0 elsewhere
    std::uint32_t handles = 0;       // open handles (Windows) or file descriptors
};

process_figures measure_process();

} // namespace reliability

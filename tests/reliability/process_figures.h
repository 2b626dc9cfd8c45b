#pragma once
// What the process holds right now, for the figures the reliability tests and the soak print.
#include <cstdint>

namespace reliability {

struct process_figures {
    std::uint64_t resident_bytes = 0; // working set
    std::uint64_t peak_resident_bytes = 0;
    std::uint64_t private_bytes = 0; // committed private memory (Windows; Wine reports 0)
    std::uint64_t heap_bytes = 0;    // bytes in use in every heap of the process (Windows)
    std::uint64_t heap_blocks = 0;   // blocks in use in those heaps
    std::uint32_t handles = 0;       // open handles (Windows) or file descriptors
};

process_figures measure_process();

} // namespace reliability

#pragma once
#include <cstdint>

namespace scribbet {

// Sends numbered error `code` (1-6) to the host console; other codes send nothing.
void report_error(std::int32_t code);

} // namespace scribbet

#pragma once
// The byte block in which the host stores the settings: records of
// (int32 N, N key bytes, int32 D, D data bytes), little-endian, no header. The registry's records
// come first, then those of the extra outputs in use, then the records kept from a newer build.
#include <cstdint>

#include "tessaphon/settings_writer.h"
#include "text/mem_block.h"

namespace scribbet {

// The records of a loaded block whose keys this build does not know (a newer build's), whole and
// in their order, saved again after the known ones so that a trip through this build loses none.
extern mem_block unknown_records;

void save_settings(tessaphon::settings_writer& writer);
void load_settings(const void* bytes, std::int32_t length);
void reset_settings();

} // namespace scribbet

#pragma once
// The byte block in which the host stores the settings: records of
// (int32 N, N key bytes, int32 D, D data bytes), little-endian, no header.
#include <cstdint>

#include "tessaphon/settings_writer.h"

namespace scribbet {

void save_settings(tessaphon::settings_writer& writer);
void load_settings(const void* bytes, std::int32_t length);
void reset_settings();

} // namespace scribbet

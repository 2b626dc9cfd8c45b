#pragma once
#include "frame/host_entries.h"

namespace scribbet {

// Leaves the open page, if any, to the system's default handling, sending nothing. For the module
// as it unloads while the page is open (only when the library could not hold itself loaded).
void cut_open_page_off();

class prefs_page_object final : public prefs_page_entry {
    tessaphon::window make_page(tessaphon::window parent) override;
    const char* name() override { return "Scribbet"; }
    const char* parent_name() override { return "Components"; }
};

} // namespace scribbet

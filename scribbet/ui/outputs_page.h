#pragma once
// The page of the extra output files, a child of the main page in the host's tree, so that the
// main page stays as it is.
#include "frame/host_entries.h"

namespace scribbet {

// As cut_open_page_off, for this page.
void cut_open_outputs_page_off();

class outputs_page_object final : public prefs_page_entry {
    tessaphon::window make_page(tessaphon::window parent) override;
    const char* name() override { return "More files"; }
    const char* parent_name() override { return "Scribbet"; }
};

} // namespace scribbet

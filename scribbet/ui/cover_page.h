#pragma once
// The page of the cover image output, a child of the main page in the host's tree beside the page
// of more files, so that the main page stays as it is.
#include "frame/host_entries.h"

namespace scribbet {

// As cut_open_page_off, for this page.
void cut_open_cover_page_off();

class cover_page_object final : public prefs_page_entry {
    tessaphon::window make_page(tessaphon::window parent) override;
    const char* name() override { return "Cover image"; }
    const char* parent_name() override { return "Scribbet"; }
};

} // namespace scribbet

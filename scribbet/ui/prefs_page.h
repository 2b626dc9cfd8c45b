#pragma once
#include "frame/registry.h"
#include "tessaphon/prefs_page_service.h"

namespace scribbet {

// Leaves the open page, if any, to the system's default handling, sending nothing. For the module
// as it unloads while the page is open (only when the library could not hold itself loaded).
void cut_open_page_off();

class prefs_page_object final : public counted<tessaphon::prefs_page> {
public:
    tessaphon::window create_page(tessaphon::window parent) noexcept override;
    const char* page_name() noexcept override { return "Scribbet"; }
    const char* parent_page_name() noexcept override { return "Components"; }
};

} // namespace scribbet

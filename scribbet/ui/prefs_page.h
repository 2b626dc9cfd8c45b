#pragma once
#include "frame/registry.h"
#include "tessaphon/prefs_page_service.h"

namespace scribbet {

// Destroys the page if one is open. For the module as it unloads: no window may outlive its code.
void destroy_open_page();

class prefs_page_object final : public counted<tessaphon::prefs_page> {
public:
    tessaphon::window create_page(tessaphon::window parent) noexcept override;
    const char* page_name() noexcept override { return "Scribbet"; }
    const char* parent_page_name() noexcept override { return "Components"; }
};

} // namespace scribbet

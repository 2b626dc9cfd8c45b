#pragma once
#include "frame/registry.h"
#include "tessaphon/component_info_service.h"

namespace scribbet {

class component_info_object final : public counted<tessaphon::component_info> {
public:
    component_info_object(const char* name, const char* version, const char* about);
    void get_module_name(tessaphon::text_buffer* out) noexcept override;
    void get_name(tessaphon::text_buffer* out) noexcept override;
    void get_version(tessaphon::text_buffer* out) noexcept override;
    void get_about(tessaphon::text_buffer* out) noexcept override;

private:
    const char* name_;
    const char* version_;
    const char* about_;
};

extern const char component_name[];
extern const char component_version[];
extern const char component_about[];

} // namespace scribbet

#pragma once
#include "frame/host_entries.h"

namespace scribbet {

class component_info_object final : public component_info_entry {
public:
    component_info_object(const char* name, const char* version, const char* about);

private:
    void module_name_into(tessaphon::text_buffer* out) override;
    void name_into(tessaphon::text_buffer* out) override;
    void version_into(tessaphon::text_buffer* out) override;
    void about_into(tessaphon::text_buffer* out) override;

    const char* name_;
    const char* version_;
    const char* about_;
};

extern const char component_name[];
extern const char component_version[];
extern const char component_about[];

} // namespace scribbet

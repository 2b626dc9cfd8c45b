#pragma once
// The component's name, version and about text for the host's component list.
#include "tessaphon/service_object.h"
#include "tessaphon/text_buffer_table.h"

namespace tessaphon {

// Registered under component_info_class; the object lives from library load to unload. Every
// slot is called by the host on its main thread and sets the host's text `out` (which stays the
// host's) to a whole zero-terminated text.
class component_info : public service_object {
public:
    // The module name the host set with set_module_names().
    virtual void get_module_name(text_buffer* out) = 0;
    // The component's display name.
    virtual void get_name(text_buffer* out) = 0;
    // Its version text.
    virtual void get_version(text_buffer* out) = 0;
    // Its about text, lines joined by CR LF.
    virtual void get_about(text_buffer* out) = 0;

protected:
    ~component_info() = default;
};

} // namespace tessaphon

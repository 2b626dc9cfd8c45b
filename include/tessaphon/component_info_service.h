#pragma once
// The component's name, version and about text for the host's component list.
#include "tessaphon/service_object.h"
#include "tessaphon/text_buffer_table.h"

namespace tessaphon {

// Implemented by the component, registered under component_info_class; the object lives from
// library load to unload. Every slot sets the text `out`, lent by the host for the call, to a
// whole zero-terminated text.
class component_info : public service_object {
public:
    // Caller: the host, main thread. The module name the host set with set_module_names().
    virtual void get_module_name(text_buffer* out) = 0;
    // Caller: the host, main thread. The component's display name.
    virtual void get_name(text_buffer* out) = 0;
    // Caller: the host, main thread. Its version text.
    virtual void get_version(text_buffer* out) = 0;
    // Caller: the host, main thread. Its about text, lines joined by CR LF.
    virtual void get_about(text_buffer* out) = 0;

protected:
    ~component_info() = default;
};

} // namespace tessaphon

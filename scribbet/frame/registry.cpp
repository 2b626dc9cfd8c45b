#include "frame/registry.h"

#include <cstddef>

namespace scribbet {

// Zero-initialised before any constructor runs, so registration order is construction order.
tessaphon::service_entry* service_list_head = nullptr;

void register_entry(tessaphon::service_entry& entry, const tessaphon::guid& cls)
{
    entry.class_guid = cls;
    entry.next = service_list_head;
    service_list_head = &entry;
}

service_pointer_entry::service_pointer_entry(const tessaphon::guid& cls, tessaphon::service_object* pointed)
    : object(pointed)
{
    register_entry(*this, cls);
}

} // namespace scribbet

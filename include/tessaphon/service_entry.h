#pragma once
// A node of the component's service registry, the list the host walks from get_services().
#include <cstddef>

#include "tessaphon/guid.h"
#include "tessaphon/service_object.h"

namespace tessaphon {

// Implemented and owned by the component and alive from library load to unload; the host only
// reads the nodes and calls their two slots (numbered from 1: not a service). The host reads
// `next` and `class_guid` directly, so the layout after the table pointer is fixed: next, then the
// GUID, then the object.
class service_entry {
public:
    // Caller: the host, main thread. Returns the entry's object with one reference handed to the
    // caller, who gives it back with release().
    virtual service_object* create() = 0;
    // Caller: the object, on the thread of the release that brought its count below 1. The
    // component destroys nothing here.
    virtual void on_last_release(service_object* object) = 0;

    // The node registered before this one, or null at the end of the list.
    service_entry* next = nullptr;
    guid class_guid{};

protected:
    ~service_entry() = default;
};

// The host reads the entry as table pointer, next, GUID: nothing else may sit in between.
static_assert(sizeof(service_entry) == 2 * sizeof(void*) + sizeof(guid), "entry layout is fixed");
#ifdef __GNUC__
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#endif
static_assert(offsetof(service_entry, next) == sizeof(void*), "next follows the table pointer");
static_assert(offsetof(service_entry, class_guid) == 2 * sizeof(void*), "the GUID follows next");
#ifdef __GNUC__
#pragma GCC diagnostic pop
#endif

} // namespace tessaphon

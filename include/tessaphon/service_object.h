#pragma once
// The reference-counted service base, the registry node the host walks, and the host's callback
// object through which every host service is found.
#include <cstddef>
#include <cstdint>

#include "frame/guid.h"
#include "frame/window.h"

namespace tessaphon {

// First three slots of every service, on both sides of the boundary. add_ref and release may be
// called from any thread (the count changes atomically); everything else is main thread only.
class service_object {
public:
    // Gives back one reference; returns the new count. The component's objects are never freed
    // through this: they live until the library is unloaded.
    virtual std::int32_t release() = 0;
    // Takes one more reference; returns the new count.
    virtual std::int32_t add_ref() = 0;
    // Reserved by the host; the component answers null.
    virtual void* query(void* what) = 0;

protected:
    ~service_object() = default;
};

// A node of the component's service registry. The host reads `next` and `class_guid` directly,
// so the layout after the table pointer is fixed: next, then the GUID, then the object.
class service_entry {
public:
    // Hands out one more reference to the entry's object; the host gives it back with release().
    virtual service_object* create() = 0;
    // Called when the object's count falls below 1; the component destroys nothing here.
    virtual void on_last_release(service_object* object) = 0;

    service_entry* next = nullptr;
    guid class_guid{};

protected:
    ~service_entry() = default;
};
// The host reads the entry as table pointer, next, GUID: nothing else may sit in between.
static_assert(sizeof(service_entry) == 2 * sizeof(void*) + sizeof(guid), "entry layout is fixed");

// The host object handed to the export. Kept for the life of the library.
class host_callback {
public:
    // The host's instance of a class at a 0-based index, carrying one reference for the caller,
    // or null past the last instance.
    virtual service_object* enumerate_instances(const guid* cls, std::int32_t index) = 0;
    virtual void reserved2() = 0;
    // The host's main window: parent of the component's top-level windows.
    virtual window get_main_window() = 0;

protected:
    ~host_callback() = default;
};

} // namespace tessaphon

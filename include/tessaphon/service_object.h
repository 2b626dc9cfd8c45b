#pragma once
// The first three slots of every service, on both sides of the boundary.
#include <cstdint>

namespace tessaphon {

// Whoever hands out a service object hands out one reference with it; the receiver gives it back
// with release(). add_ref and release may be called from any thread (the count changes
// atomically); every other slot of every service is called on the host's main thread only.
class service_object {
public:
    // Caller: the holder of a reference, any thread. Gives that reference back and returns the new
    // count. The component's own objects are never freed through this: they live until unload.
    virtual std::int32_t release() = 0;
    // Caller: the holder of a reference, any thread. Takes one more and returns the new count.
    virtual std::int32_t add_ref() = 0;
    // Reserved by the host. The component answers null and hands out no reference.
    virtual void* query(void* what) = 0;

protected:
    ~service_object() = default;
};

} // namespace tessaphon

#pragma once
// The first three slots of every service, on both sides of the boundary, and how every table of
// the contract is written down:
// - Slots are numbered from 1 in declaration order. A service's table begins with the three slots
//   below, so the first slot a service declares is number 4; a table that is not a service
//   (text_buffer, track_handle, ...) counts its own slots from 1.
// - A slot the host leaves unnamed is declared `reservedN() = 0`, N its number, so that the
//   counting stays visible in the table. Beside each table with such slots, `<table>_defaults`
//   answers them with nothing (0 or null): an implementer derives from it and writes only the slots
//   it uses, and every slot keeps its place all the same.
// - Above each table: who implements it, who owns the object and for how long. Above each slot:
//   "Caller: who, which thread.", then what it does and who owns what crosses with it (lent for
//   the call, kept, or handed over with a reference).
#include <cstdint>

namespace tessaphon {

// Whoever hands out a service object hands out one reference with it; the receiver gives it back
// with release(). The count changes atomically, so add_ref and release may be called from any
// thread; every other slot of every service is called on the host's main thread only.
class service_object {
public:
    // Caller: the holder of a reference, any thread. Gives that reference back and returns the new
    // count. The component's own objects are never freed through this: they live until unload.
    virtual std::int32_t release() = 0;
    // Caller: the holder of a reference, any thread. Takes one more and returns the new count.
    virtual std::int32_t add_ref() = 0;
    // Caller: the host, main thread. Reserved by the host; the component answers null and hands
    // out no reference.
    virtual void* query(void* what) = 0;

protected:
    ~service_object() = default;
};

} // namespace tessaphon

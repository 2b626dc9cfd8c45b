#pragma once
// Keeps the library loaded while anything that the system or the host can call into it lives: the
// update timer, the windows, the host settings that hold a watch. A host that lets go of the
// library without shutting the component down then leaves it loaded, its code still there for
// whatever calls in, until the last of those things ends; the library's own reference then goes
// back, and the host's last FreeLibrary, when it comes, finds nothing to undo.
#include <cstdint>

namespace scribbet {

// One more thing that can call in. The first takes a reference on the library.
void hold_library();
// One fewer. When it was the last, the reference goes back: at once inside a call from the host,
// which keeps the library loaded for as long as it calls; otherwise from a thread of its own once
// this thread has left the library's code.
void release_library();
// How many things hold the library now.
std::int32_t library_holds();
// For the module as it unloads all the same (the reference could not be taken, or a host gave back
// more than it had): the holds are dropped without giving anything back, which there is no one left
// to do.
void forget_library_holds();

// Marks the library's code as running on this thread, for a call that comes in through something
// that holds it (a window, the timer, a watch), so that the reference is not given back under it.
// The first thing a function that the system or the host calls: nothing of it may run after.
class library_call {
public:
    library_call();
    ~library_call();
    library_call(const library_call&) = delete;
    library_call& operator=(const library_call&) = delete;
};

// The same for a call from the host through one of the services: while it lasts, the host holds
// the library, so the reference may go back at once.
class host_call {
public:
    host_call();
    ~host_call();
    host_call(const host_call&) = delete;
    host_call& operator=(const host_call&) = delete;

private:
    library_call running_;
};

} // namespace scribbet

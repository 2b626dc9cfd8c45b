#pragma once
// Keeps the library loaded while anything that the system or the host can call into it lives: the
// timers, the windows, the host settings that hold a watch. A host that lets go of the library
// without shutting the component down then leaves it loaded, its code still there for whatever
// calls in, until the last of those things ends; the library's own reference then goes back, and
// the host's last FreeLibrary, when it comes, finds nothing to undo.
//
// Three types make that hard to get wrong: a `library_hold` is the one way to hold the library (it
// gives back what it took when it is destroyed), a `thread_timer` holds it while it runs and marks
// every tick as the library's code, and the marks of the calls that come in stand where each table
// is entered (`host_entries.h`, the timer's trampoline, the dialogs' procedures), not in each slot.
#include <atomic>
#include <cstdint>

#include "platform.h"

namespace scribbet {

// One thing that can call in by itself. The first hold of the library takes a reference on it;
// when the last goes, the reference goes back: at once inside a call from the host, which keeps the
// library loaded for as long as it calls; otherwise from a thread of its own once this thread has
// left the library's code.
class library_hold {
public:
    library_hold() = default;
    ~library_hold() { give_back(); }
    library_hold(const library_hold&) = delete;
    library_hold& operator=(const library_hold&) = delete;

    // Holds the library unless this hold does already.
    void take();
    // Lets go of it, if this hold had it.
    void give_back();
    bool taken() const { return taken_; }

private:
    bool taken_ = false;
};

// How many things hold the library now.
std::int32_t library_holds();
// For the module as it unloads all the same (the reference could not be taken, or a host gave back
// more than it had): the holds are dropped without giving anything back, which there is no one left
// to do, and every hold given back later gives back nothing.
void forget_library_holds();

// Marks the library's code as running on this thread, for a call that comes in through something
// that holds it (a window, a timer, a watch), so that the reference is not given back under it.
// The first thing of an entry that the system or the host calls: nothing of it may run after.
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

// Frames of the library's code now running, on every thread together.
std::int32_t library_frames();
// For the module as it unloads (under the loader lock): while a call of the library still runs on
// another thread, as when a host lets go of the library from a second thread while its own thread
// is inside a write, waits for that call to leave, up to `bound_ms`, so that the write ends whole and
// returns into code that is still there. True when no other thread runs the library's code now.
bool wait_for_library_code_elsewhere(std::uint32_t bound_ms);

// A thread timer without a window that holds the library while it runs: the system calls it
// whether or not the host still has the library. Its ticks come through one trampoline that marks
// them as the library's code and then calls `tick`. Main thread only; each timer is a static of
// the module, never copied.
class thread_timer {
public:
    // `requested_id` is replaced by the system with an identifier of its own (a timer without a
    // window cannot pick one); it only tells the timers apart where the system does not.
    thread_timer(std::uintptr_t requested_id, void (*tick)());
    ~thread_timer();
    thread_timer(const thread_timer&) = delete;
    thread_timer& operator=(const thread_timer&) = delete;

    // Starts it unless it runs already.
    void start(std::uint32_t interval_ms);
    // Starts it afresh: a second system timer would orphan the first, whose identifier would be lost
    // and which nothing could stop.
    void restart(std::uint32_t interval_ms);
    void stop();
    // The system's identifier, 0 while it does not run.
    std::uintptr_t id() const { return id_; }

    // The one procedure the system calls for every thread timer of the library.
    static void SYSTEM_CALLBACK trampoline(void* window, std::uint32_t message, std::uintptr_t id, std::uint32_t time);

private:
    std::uintptr_t requested_id_;
    void (*tick_)();
    std::uintptr_t id_ = 0;
    library_hold hold_;
    thread_timer* next_ = nullptr;
};

} // namespace scribbet

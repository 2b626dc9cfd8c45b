#include "frame/keep_loaded.h"

#include "platform.h"

namespace scribbet {

namespace {

volatile std::int32_t holds = 0;
// Frames of the library's code on the host's thread, and how many of them are calls from the host.
volatile std::int32_t frames = 0;
volatile std::int32_t host_frames = 0;
// The reference taken with the first hold; without it nothing is given back.
bool referenced = false;

} // namespace

void hold_library()
{
    if (platform::atomic_increment(&holds) == 1 && !referenced)
        referenced = platform::reference_own_image();
}

void release_library()
{
    if (holds <= 0)
        return;
    if (platform::atomic_decrement(&holds) != 0 || !referenced)
        return;
    referenced = false;
    if (host_frames > 0)
        platform::release_own_image();
    else if (!platform::release_own_image_once_left(&frames))
        // Kept, for the next last hold to give back: a library left loaded is safe, one unmapped
        // under a caller is not.
        referenced = true;
}

std::int32_t library_holds()
{
    return holds;
}

void forget_library_holds()
{
    holds = 0;
    referenced = false;
}

library_call::library_call()
{
    platform::atomic_increment(&frames);
}

library_call::~library_call()
{
    platform::atomic_decrement(&frames);
}

host_call::host_call()
{
    platform::atomic_increment(&host_frames);
}

host_call::~host_call()
{
    platform::atomic_decrement(&host_frames);
}

} // namespace scribbet

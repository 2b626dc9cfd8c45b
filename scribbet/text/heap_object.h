#pragma once
// The few objects the component makes at run time live on the seam's heap, as all its storage
// does, so that a heap that runs out there reaches them too.
#include <cstddef>
#include <new>
#include <utility>

#include "platform.h"

namespace scribbet {

// new (std::nothrow) T(args...): null when memory runs out.
template <class T, class... Args> T* heap_new(Args&&... args)
{
    static_assert(alignof(T) <= alignof(std::max_align_t), "the heap aligns blocks for the fundamental types only");
    void* place = platform::heap_resize(nullptr, sizeof(T));
    return place != nullptr ? new (place) T(std::forward<Args>(args)...) : nullptr;
}

// delete of an object heap_new made as this very type; null is ignored.
template <class T> void heap_delete(T* object)
{
    if (object == nullptr)
        return;
    object->~T();
    platform::heap_free(object);
}

} // namespace scribbet

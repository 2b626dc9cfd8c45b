#pragma once
// The host's list of modeless windows whose dialog messages it routes.
#include "tessaphon/service_object.h"
#include "tessaphon/window.h"

namespace tessaphon {

// Every instance is told, by the component on the host's main thread, when one of the
// component's modeless windows opens and closes. The window stays the component's.
class dialog_tracker : public service_object {
public:
    // The window has opened; route its dialog messages until remove_window().
    virtual void add_window(window handle) = 0;
    // The window is closing; forget it.
    virtual void remove_window(window handle) = 0;

protected:
    ~dialog_tracker() = default;
};

} // namespace tessaphon

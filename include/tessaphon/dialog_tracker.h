#pragma once
// The host's list of modeless windows whose dialog messages it routes.
#include "tessaphon/service_object.h"
#include "tessaphon/window.h"

namespace tessaphon {

// Implemented by the host, instances of dialog_tracker_class; the component finds them anew for
// each window and releases each after the call. The windows stay the component's.
class dialog_tracker : public service_object {
public:
    // Caller: the component, main thread. The window has opened; route its dialog messages until
    // remove_window().
    virtual void add_window(window handle) = 0;
    // Caller: the component, main thread. The window is closing; forget it.
    virtual void remove_window(window handle) = 0;

protected:
    ~dialog_tracker() = default;
};

} // namespace tessaphon

#pragma once
// The host's playback state.
#include <cstdint>

#include "tessaphon/service_object.h"
#include "tessaphon/track_handle.h"

namespace tessaphon {

// Implemented by the host, instance 0 of playback_service_class; found once by the component and
// kept, with its reference, until unload.
class playback_service : public service_object {
public:
    // Caller: the component, main thread. The now-playing track with one reference handed to the
    // caller, or null.
    virtual track_handle* now_playing() = 0;
    virtual void reserved5() {}
    virtual void reserved6() {}
    virtual void reserved7() {}
    // Caller: the component, main thread. True while a track is playing, also while paused.
    virtual bool is_playing() = 0;
    // Caller: the component, main thread. True while playback is paused.
    virtual bool is_paused() = 0;
    virtual void reserved10() {}
    virtual void reserved11() {}
    virtual void reserved12() {}
    virtual void reserved13() {}
    virtual void reserved14() {}
    virtual void reserved15() {}
    // Caller: the component, main thread. Hundredths of a decibel, -10000..0.
    virtual std::int32_t volume() = 0;
    virtual void reserved17() {}
    virtual void reserved18() {}
    virtual void reserved19() {}
    virtual void reserved20() {}
    virtual void reserved21() {}
    virtual void reserved22() {}
    // Caller: the component, main thread. Seconds into the current track.
    virtual double position() = 0;

protected:
    ~playback_service() = default;
};

} // namespace tessaphon

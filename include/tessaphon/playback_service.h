#pragma once
// The host's playback state. Slots the component never calls are reservedN.
#include <cstdint>

#include "tessaphon/service_object.h"
#include "tessaphon/track_handle.h"

namespace tessaphon {

// Instance 0 of playback_service_class, found once by the component and kept until unload.
// Every slot is called by the component on the host's main thread.
class playback_service : public service_object {
public:
    // The now-playing track with one reference handed to the caller, or null.
    virtual track_handle* now_playing() = 0;
    virtual void reserved5() = 0;
    virtual void reserved6() = 0;
    virtual void reserved7() = 0;
    // True while a track is playing, also while paused.
    virtual bool is_playing() = 0;
    // True while playback is paused.
    virtual bool is_paused() = 0;
    virtual void reserved10() = 0;
    virtual void reserved11() = 0;
    virtual void reserved12() = 0;
    virtual void reserved13() = 0;
    virtual void reserved14() = 0;
    virtual void reserved15() = 0;
    // Hundredths of a decibel, -10000..0.
    virtual std::int32_t volume() = 0;
    virtual void reserved17() = 0;
    virtual void reserved18() = 0;
    virtual void reserved19() = 0;
    virtual void reserved20() = 0;
    virtual void reserved21() = 0;
    virtual void reserved22() = 0;
    // Seconds into the current track.
    virtual double position() = 0;

protected:
    ~playback_service() = default;
};

} // namespace tessaphon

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
    virtual void reserved5() = 0;
    virtual void reserved6() = 0;
    virtual void reserved7() = 0;
    // Caller: the component, main thread. True while a track is playing, also while paused.
    virtual bool is_playing() = 0;
    // Caller: the component, main thread. True while playback is paused.
    virtual bool is_paused() = 0;
    virtual void reserved10() = 0;
    virtual void reserved11() = 0;
    virtual void reserved12() = 0;
    virtual void reserved13() = 0;
    virtual void reserved14() = 0;
    virtual void reserved15() = 0;
    // Caller: the component, main thread. Hundredths of a decibel, -10000..0.
    virtual std::int32_t volume() = 0;
    virtual void reserved17() = 0;
    virtual void reserved18() = 0;
    virtual void reserved19() = 0;
    virtual void reserved20() = 0;
    virtual void reserved21() = 0;
    virtual void reserved22() = 0;
    // Caller: the component, main thread. Seconds into the current track.
    virtual double position() = 0;

protected:
    ~playback_service() = default;
};

// The unnamed slots of playback_service, doing nothing and answering 0, for an implementer that
// writes only the slots it uses.
class playback_service_defaults : public playback_service {
public:
    void reserved5() override {}
    void reserved6() override {}
    void reserved7() override {}
    void reserved10() override {}
    void reserved11() override {}
    void reserved12() override {}
    void reserved13() override {}
    void reserved14() override {}
    void reserved15() override {}
    void reserved17() override {}
    void reserved18() override {}
    void reserved19() override {}
    void reserved20() override {}
    void reserved21() override {}
    void reserved22() override {}

protected:
    ~playback_service_defaults() = default;
};

} // namespace tessaphon

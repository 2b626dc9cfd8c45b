#pragma once
// The player's events, as the host tells them to the component.
#include <cstdint>

#include "tessaphon/service_object.h"
#include "tessaphon/track_handle.h"

namespace tessaphon {

// Implemented by the component, registered under playback_events_class; the object lives from
// library load to unload. The three unnamed events do nothing in the component.
class playback_events : public service_object {
public:
    virtual void reserved4() = 0;
    // Caller: the host, main thread. The handle is lent for the call and stays the host's; the
    // component does not keep it.
    virtual void on_new_track(track_handle* track) = 0;
    // Caller: the host, main thread. 0 user, 1 end of playlist, 2 new track requested.
    virtual void on_stop(std::int32_t reason) = 0;
    virtual void reserved7(double value) = 0;
    // Caller: the host, main thread. Non-zero when playback became paused.
    virtual void on_pause_change(std::int32_t paused) = 0;
    // Caller: the host, main thread. The handle is lent for the call, as for on_new_track.
    virtual void on_metadata_edit(track_handle* track) = 0;
    virtual void reserved10(double value) = 0;
    // Caller: the host, main thread. The new volume in hundredths of a decibel.
    virtual void on_volume_change(std::int32_t volume) = 0;

protected:
    ~playback_events() = default;
};

// The unnamed slots of playback_events, doing nothing and answering 0, for an implementer that
// writes only the slots it uses.
class playback_events_defaults : public playback_events {
public:
    void reserved4() override {}
    void reserved7(double /*value*/) override {}
    void reserved10(double /*value*/) override {}

protected:
    ~playback_events_defaults() = default;
};

} // namespace tessaphon

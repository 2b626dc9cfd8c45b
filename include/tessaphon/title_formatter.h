#pragma once
// The host's title formatter: track handles for locations the component names.
#include "tessaphon/service_object.h"
#include "tessaphon/track_handle.h"
#include "tessaphon/track_location.h"

namespace tessaphon {

// Implemented by the host, instance 0 of title_formatter_class; found once by the component and
// kept, with its reference, until unload.
class title_formatter : public service_object {
public:
    virtual void reserved4() = 0;
    virtual void reserved5() = 0;
    virtual void reserved6() = 0;
    virtual void reserved7() = 0;
    virtual void reserved8() = 0;
    virtual void reserved9() = 0;
    virtual void reserved10() = 0;
    virtual void reserved11() = 0;
    // Caller: the component, main thread. A handle for the location, with one reference handed to
    // the caller; never null. The location is the caller's and only read during the call.
    virtual track_handle* handle_for(track_location* location) = 0;

protected:
    ~title_formatter() = default;
};

// The unnamed slots of title_formatter, doing nothing and answering 0, for an implementer that
// writes only the slots it uses.
class title_formatter_defaults : public title_formatter {
public:
    void reserved4() override {}
    void reserved5() override {}
    void reserved6() override {}
    void reserved7() override {}
    void reserved8() override {}
    void reserved9() override {}
    void reserved10() override {}
    void reserved11() override {}

protected:
    ~title_formatter_defaults() = default;
};

} // namespace tessaphon

#pragma once
// A track's information as the host reads it.
namespace tessaphon {

// Implemented by the host and owned by its track handle; valid between the handle's
// begin_info_read() and end_info_read(). Not reference counted, not a service: its slots count
// from 1.
class track_info {
public:
    virtual void reserved1() {}
    virtual void reserved2() {}
    virtual void reserved3() {}
    virtual void reserved4() {}
    virtual void reserved5() {}
    virtual void reserved6() {}
    virtual void reserved7() {}
    virtual void reserved8() {}
    virtual void reserved9() {}
    virtual void reserved10() {}
    virtual void reserved11() {}
    virtual void reserved12() {}
    virtual void reserved13() {}
    virtual void reserved14() {}
    virtual void reserved15() {}
    virtual void reserved16() {}
    virtual void reserved17() {}
    virtual void reserved18() {}
    virtual void reserved19() {}
    virtual void reserved20() {}
    virtual void reserved21() {}
    // Caller: the component, main thread. Length in seconds.
    virtual double length() = 0;

protected:
    ~track_info() = default;
};

} // namespace tessaphon

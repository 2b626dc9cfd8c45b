#pragma once
// A track's information as the host reads it. Slots the component never calls are reservedN.
namespace tessaphon {

// Owned by its track handle; valid between the handle's begin_info_read() and end_info_read().
// Caller: the component, on the host's main thread. Not reference counted.
class track_info {
public:
    virtual void reserved1() = 0;
    virtual void reserved2() = 0;
    virtual void reserved3() = 0;
    virtual void reserved4() = 0;
    virtual void reserved5() = 0;
    virtual void reserved6() = 0;
    virtual void reserved7() = 0;
    virtual void reserved8() = 0;
    virtual void reserved9() = 0;
    virtual void reserved10() = 0;
    virtual void reserved11() = 0;
    virtual void reserved12() = 0;
    virtual void reserved13() = 0;
    virtual void reserved14() = 0;
    virtual void reserved15() = 0;
    virtual void reserved16() = 0;
    virtual void reserved17() = 0;
    virtual void reserved18() = 0;
    virtual void reserved19() = 0;
    virtual void reserved20() = 0;
    virtual void reserved21() = 0;
    // Length in seconds.
    virtual double length() = 0;

protected:
    ~track_info() = default;
};

} // namespace tessaphon

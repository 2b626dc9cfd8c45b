#pragma once
// The component side of service objects: the counted base every service object derives from, and
// the registry entries that hand them to the host.
#include <cstdint>

#include "platform.h"
#include "tessaphon/service_entry.h"

namespace scribbet {

// Head of the registry; entries are pushed at the front while the statics are constructed.
extern tessaphon::service_entry* service_list_head;

// Pushes an entry at the head of the registry under the class.
void register_entry(tessaphon::service_entry& entry, const tessaphon::guid& cls);

// release / add_ref / query of every component object. The first reference is the component's
// own and is never given back, so nothing is ever destroyed through the count.
template <class Interface> class counted : public Interface {
public:
    std::int32_t release() noexcept override
    {
        std::int32_t n = platform::atomic_decrement(&count_);
        if (n < 1 && owner_ != nullptr)
            owner_->on_last_release(this);
        return n;
    }
    std::int32_t add_ref() noexcept override { return platform::atomic_increment(&count_); }
    void* query(void*) noexcept override { return nullptr; }

    void set_owner(tessaphon::service_entry* owner) { owner_ = owner; }

protected:
    counted() = default;
    ~counted() = default;

private:
    tessaphon::service_entry* owner_ = nullptr;
    volatile std::int32_t count_ = 1;
};

// A static service: the entry with its object embedded right after the GUID.
template <class Object> class static_service final : public tessaphon::service_entry {
public:
    explicit static_service(const tessaphon::guid& cls)
    {
        register_entry(*this, cls);
        object.set_owner(this);
    }
    tessaphon::service_object* create() noexcept override
    {
        object.add_ref();
        return &object;
    }
    void on_last_release(tessaphon::service_object*) noexcept override {}

    Object object;
};

// An entry that points at an object kept elsewhere (component information, the watch hooks).
class service_pointer_entry final : public tessaphon::service_entry {
public:
    service_pointer_entry(const tessaphon::guid& cls, tessaphon::service_object* target);
    tessaphon::service_object* create() noexcept override;
    void on_last_release(tessaphon::service_object*) noexcept override {}

    tessaphon::service_object* object;
};

} // namespace scribbet

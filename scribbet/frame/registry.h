#pragma once
// The component side of service objects: the counted base every service object derives from, and
// the registry entries that hand them to the host.
#include <atomic>
#include <cstdint>
#include <type_traits>

#include "frame/keep_loaded.h"
#include "tessaphon/service_entry.h"

namespace scribbet {

// Head of the registry; entries are pushed at the front while the statics are constructed.
extern tessaphon::service_entry* service_list_head;

// Pushes an entry at the head of the registry under the class.
void register_entry(tessaphon::service_entry& entry, const tessaphon::guid& cls);

// release / add_ref / query of every component object, each a call from the host (keep_loaded.h).
// The first reference is the component's own and is never given back, so nothing is ever
// destroyed through the count.
template <class Interface> class counted : public Interface {
public:
    std::int32_t release() noexcept final
    {
        host_call in;
        std::int32_t n = --count_;
        if (n < 1 && owner_ != nullptr)
            owner_->on_last_release(this);
        return n;
    }
    std::int32_t add_ref() noexcept final
    {
        host_call in;
        return ++count_;
    }
    void* query(void*) noexcept final
    {
        host_call in;
        return nullptr;
    }

    void set_owner(tessaphon::service_entry* owner) { owner_ = owner; }

protected:
    counted() = default;
    ~counted() = default;

private:
    tessaphon::service_entry* owner_ = nullptr;
    std::atomic<std::int32_t> count_{1};
};

// The registry's nodes as the host enters them: create() is a call from the host. The host reads
// the fields after the table pointer directly, so this base adds none.
class registry_entry : public tessaphon::service_entry {
public:
    tessaphon::service_object* create() noexcept final
    {
        host_call in;
        tessaphon::service_object* made = target();
        made->add_ref();
        return made;
    }
    void on_last_release(tessaphon::service_object*) noexcept final {}

protected:
    registry_entry() = default;
    ~registry_entry() = default;
    virtual tessaphon::service_object* target() = 0;
};

// What the bases of host_entries.h derive from: a service registered without one would be a table
// the host enters without the mark.
struct marks_host_calls {};

// A static service: the entry with its object embedded right after the GUID.
template <class Object> class static_service final : public registry_entry {
    static_assert(std::is_base_of<marks_host_calls, Object>::value,
                  "a service derives from its table's base in frame/host_entries.h");

public:
    explicit static_service(const tessaphon::guid& cls)
    {
        register_entry(*this, cls);
        object.set_owner(this);
    }

    Object object;

private:
    tessaphon::service_object* target() override { return &object; }
};

// An entry that points at an object kept elsewhere (component information, the watch hooks).
class service_pointer_entry final : public registry_entry {
public:
    service_pointer_entry(const tessaphon::guid& cls, tessaphon::service_object* pointed);

    tessaphon::service_object* object;

private:
    tessaphon::service_object* target() override { return object; }
};

} // namespace scribbet

#pragma once
// The component's page in the host's preferences window.
#include "tessaphon/service_object.h"
#include "tessaphon/window.h"

namespace tessaphon {

// Implemented by the component, registered under prefs_page_class; the object lives from library
// load to unload.
class prefs_page : public service_object {
public:
    // Caller: the host, main thread. Creates the page as a child of `parent`, initialised but
    // hidden; null on failure. The page belongs to `parent` and is destroyed with it.
    virtual window create_page(window parent) = 0;
    // Caller: the host, main thread. The page's name in the host's tree; static text owned by the
    // component.
    virtual const char* page_name() = 0;
    // Caller: the host, main thread. The name of the page it sits under; static text owned by the
    // component.
    virtual const char* parent_page_name() = 0;

protected:
    ~prefs_page() = default;
};

} // namespace tessaphon

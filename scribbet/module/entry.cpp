// The component's one export.
#include "frame/host_connection.h"
#include "tessaphon/entry_point.h"

#ifdef _WIN32
#define COMPONENT_EXPORT __declspec(dllexport)
#else
#define COMPONENT_EXPORT __attribute__((visibility("default")))
#endif

extern "C" COMPONENT_EXPORT tessaphon::host_link* tessaphon_get_interface(tessaphon::host_callback* callback,
                                                                          tessaphon::instance module)
{
    scribbet::connect_host(callback, module);
    return &scribbet::host_link_table;
}

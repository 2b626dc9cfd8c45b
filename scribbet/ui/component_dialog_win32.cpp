#include "ui/component_dialog.h"

#include "frame/host_connection.h"
#include "tessaphon/utf8api.h"

namespace scribbet {

tessaphon::window create_component_dialog(std::uint32_t template_id, tessaphon::window parent, dialog_proc proc,
                                          dialog_param param)
{
    return uCreateDialog(module_instance(), template_id, parent, proc, param);
}

} // namespace scribbet

#include "frame/component_info.h"

#include "frame/host_connection.h"
#include "scribbet_version.h"

namespace scribbet {

const char component_name[] = "Scribbet";
// The number from the build's version, then the label every build of this line has carried.
const char component_version[] = SCRIBBET_VERSION_TEXT " test ";
const char component_about[] =
    "written by the Scribbet developers\r\n"
    "\r\n"
    "tabs control code by the Scribbet developers, after the classic Win32 tab dialog samples\r\n"
    "\r\n"
    "website: https://scribbet.example.org/";

namespace {
void set_whole(tessaphon::text_buffer* out, const char* text)
{
    if (out != nullptr)
        out->set(text != nullptr ? text : "", tessaphon::no_limit);
}
} // namespace

component_info_object::component_info_object(const char* name, const char* version, const char* about)
    : name_(name), version_(version), about_(about)
{
}

void component_info_object::module_name_into(tessaphon::text_buffer* out)
{
    set_whole(out, module_name());
}
void component_info_object::name_into(tessaphon::text_buffer* out)
{
    set_whole(out, name_);
}
void component_info_object::version_into(tessaphon::text_buffer* out)
{
    set_whole(out, version_);
}
void component_info_object::about_into(tessaphon::text_buffer* out)
{
    set_whole(out, about_);
}

} // namespace scribbet

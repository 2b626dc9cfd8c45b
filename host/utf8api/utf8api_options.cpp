// The host options: plain records, the same on every system.
#include "utf8api/utf8api_options.h"

#include "utf8api/utf8api_stubs.h"

namespace utf8api_internal {

namespace {
int unicode_answer = 1;
}

file_dialog_record& file_dialog()
{
    static file_dialog_record record;
    return record;
}

shell_record& shell()
{
    static shell_record record;
    return record;
}

} // namespace utf8api_internal

using namespace utf8api_internal;

extern "C" {

int IsUnicode()
{
    return unicode_answer;
}
void utf8api_set_unicode(int answer)
{
    unicode_answer = answer;
}

void utf8api_stub_file_dialog(int mode, const char* path)
{
    file_dialog().mode = mode;
    file_dialog().answer = text_or_empty(path);
}

int utf8api_file_dialog_calls()
{
    return file_dialog().calls;
}

const char* utf8api_last_file_dialog(int field)
{
    if (field < 0 || field >= 5)
        return "";
    return file_dialog().fields[field].c_str();
}

void utf8api_stub_shell(int on)
{
    shell().stubbed = on != 0;
}
int utf8api_shell_calls()
{
    return shell().calls;
}
const char* utf8api_last_shell_file()
{
    return shell().last_file.c_str();
}
}
